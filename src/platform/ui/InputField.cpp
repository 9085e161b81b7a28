/*
 * Lets the player edit a line of text by typing at its end. A click or ActivateInputField gives
 * the field focus, Update then applies typed characters and Backspace to text, and LateUpdate
 * copies the result to the visible Text component. Editing ends through DeactivateInputField,
 * whether by Return, Escape or disabling the field. Text is stored as UTF-8 but edited and counted
 * in code points.
 */
#include "RichText.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace ct {

void InputField::Describe(Schema<InputField>& s) {
    s.Inherit<Selectable>();
    s.Field("text", &InputField::text);
    s.Field("textComponent", &InputField::textComponent);
    s.Field("placeholder", &InputField::placeholder);
    s.Field("contentType", &InputField::contentType);
    s.Field("characterLimit", &InputField::characterLimit);
    s.Field("onValueChanged", &InputField::onValueChanged);
    s.Field("onEndEdit", &InputField::onEndEdit);
    s.Operation("SetText", &InputField::SetText);
    s.Operation("ActivateInputField", &InputField::ActivateInputField);
    s.Operation("DeactivateInputField", &InputField::DeactivateInputField);
}

// Drops characters the content type refuses, though Standard keeps them all, control characters
// included. The limit counts code points, with 0 or less meaning none, and listeners hear of it
// just when the text really changes.
void InputField::SetText(const std::string& t) {
    std::u32string in = ui::DecodeUtf8(t), kept;
    for (char32_t c : in)
        if (Accepts(c) || contentType == ContentType::Standard) kept += c;
    if (characterLimit > 0 && kept.size() > static_cast<size_t>(characterLimit)) kept.resize(static_cast<size_t>(characterLimit));
    std::string next = ui::EncodeUtf8(kept);
    if (next == text) return;
    text = next;
    onValueChanged.Invoke(world(), text);
}

// Judges a character by itself, not by its place; Update adds the rule that a minus in an integer
// must come first.
bool InputField::Accepts(uint32_t c) const {
    if (c < 0x20 || c == 0x7F) return false;
    switch (contentType) {
        case ContentType::IntegerNumber: return (c >= '0' && c <= '9') || c == '-';
        case ContentType::DecimalNumber: return (c >= '0' && c <= '9') || c == '-' || c == '.';
        case ContentType::Alphanumeric: return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        default: return true;
    }
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    focused_ = true;
    world().GetService<EventSystem>().selected = this;
}

void InputField::DeactivateInputField() {
    // This test and clearing focused_ before the event make onEndEdit fire once per edit, even if
    // a listener calls back in here.
    if (!focused_) return;
    focused_ = false;
    auto& es = world().GetService<EventSystem>();
    if (es.selected == this) es.selected = nullptr;
    onEndEdit.Invoke(world(), text);
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::Update() {
    if (!focused_) return;
    auto& in = world().GetService<Input>();
    std::u32string cur = ui::DecodeUtf8(text);
    bool changed = false;
    for (char32_t c : ui::DecodeUtf8(in.inputString())) {
        if (!Accepts(c)) continue;
        if (contentType == ContentType::IntegerNumber && c == '-' && !cur.empty()) continue;
        // The remaining input of this frame is dropped once the field is full.
        if (characterLimit > 0 && cur.size() >= static_cast<size_t>(characterLimit)) break;
        cur += c;
        changed = true;
    }
    if (in.GetKeyDown(Key::Backspace) && !cur.empty()) {
        cur.pop_back();
        changed = true;
    }
    // However many characters arrived in this frame, listeners get one event with the final text.
    if (changed) {
        text = ui::EncodeUtf8(cur);
        onValueChanged.Invoke(world(), text);
    }
    // Checked last, so characters typed in the same frame are kept. Both keys end editing the same
    // way, and Escape does not restore the earlier text.
    if (in.GetKeyDown(Key::Return) || in.GetKeyDown(Key::Escape)) DeactivateInputField();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    if (Text* t = textComponent.get()) {
        // One asterisk per code point, so an accented letter of two bytes shows as one. The mask
        // goes to the label and leaves text unchanged.
        std::string shown = contentType == ContentType::Password ? std::string(ui::DecodeUtf8(text).size(), '*') : text;
        // The caret blinks twice a second on unscaled time, so it blinks during a paused game too.
        if (focused_ && static_cast<int64_t>(world().time.unscaledTime * 2) % 2 == 0) shown += "|";
        // Keeps markup typed by the player from being interpreted as formatting.
        t->richText = false;
        t->text = shown;
    }
    if (Graphic* p = placeholder.get()) p->SetEnabled(text.empty() && !focused_);
}

CT_COMPONENT(InputField)

}  // namespace ct
