/*
 * OnEnable hides the label and restarts PlayText, which moves the label's text into `story` and
 * feeds it back piece by piece.
 */
#include "app/flow/typewriter.h"

namespace ct {

void typewriter::Describe(Schema<typewriter>& s) {
    s.Field("story", &typewriter::story);
    s.Field("delay", &typewriter::delay);
    s.Private("txt", &typewriter::txt);
}

void typewriter::OnEnable() {
    txt = Ref<Text>(GetComponent<Text>());
    if (!txt) return;
    txt->SetEnabled(false);
    StopAllCoroutines();
    StartCoroutine(PlayText());
}

namespace {
// Reads the length from the lead byte: 0xC3 gives 2, 0xE2 gives 3. A stray continuation byte
// counts as 1, so the loop always advances.
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}
}  // namespace

Task typewriter::PlayText() {
    co_await WaitForSeconds(delay);
    if (!txt) co_return;
    story = txt->text;
    txt->text.clear();
    txt->SetEnabled(true);
    for (size_t i = 0; i < story.size();) {
        // Limits a sequence cut off at the end to the bytes left.
        size_t n = std::min(Utf8Length(static_cast<unsigned char>(story[i])), story.size() - i);
        if (!txt) co_return;
        txt->text += story.substr(i, n);
        i += n;
        co_await WaitForSeconds(0.1f);
    }
}

CT_COMPONENT(typewriter)

}  // namespace ct
