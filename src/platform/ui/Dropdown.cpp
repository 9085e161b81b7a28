/*
 * Keeps a list of options and one chosen index, and mirrors the chosen option into a caption text
 * and image. Show registers the dropdown as the EventSystem's openDropdown, which lets clicks on
 * rows outside the control's own rectangle reach it, and Hide withdraws it. While the list is
 * open, OnPointerClick maps the position to a row, closes the list and sets the value.
 */
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

void OptionData::Describe(Schema<OptionData>& s) {
    s.Field("text", &OptionData::text);
    s.Field("image", &OptionData::image);
}

void Dropdown::Describe(Schema<Dropdown>& s) {
    s.Inherit<Selectable>();
    s.Field("captionText", &Dropdown::captionText);
    s.Field("captionImage", &Dropdown::captionImage);
    s.Field("options", &Dropdown::options);
    s.Field("value", &Dropdown::value_);
    s.Field("itemHeight", &Dropdown::itemHeight);
    s.Field("onValueChanged", &Dropdown::onValueChanged);
    s.Operation("SetValue", &Dropdown::SetValue);
    s.Operation("Show", &Dropdown::Show);
    s.Operation("Hide", &Dropdown::Hide);
    s.Operation("RefreshShownValue", &Dropdown::RefreshShownValue);
    s.Operation("ClearOptions", &Dropdown::ClearOptions);
}

void Dropdown::SetValueWithoutNotify(int index) {
    // With three options, 7 becomes 2 and -1 becomes 0. An empty list is handled apart, as its
    // upper bound would be -1.
    value_ = options.empty() ? 0 : Mathf::Clamp(index, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    int before = value_;
    SetValueWithoutNotify(index);
    // Compared after clamping, so asking for 9 when the last of three options is already chosen
    // raises no event.
    if (value_ != before) onValueChanged.Invoke(world(), value_);
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.emplace_back(t);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& opts) {
    options.insert(options.end(), opts.begin(), opts.end());
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // False for an empty list, where value_ is 0 but has no option behind it; the caption is then
    // blanked.
    bool has = value_ >= 0 && value_ < static_cast<int>(options.size());
    if (Text* t = captionText.get()) t->text = has ? options[static_cast<size_t>(value_)].text : std::string();
    if (Image* i = captionImage.get()) {
        i->sprite = has ? options[static_cast<size_t>(value_)].image : nullptr;
        i->SetEnabled(i->sprite != nullptr);
    }
}

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::Show() {
    if (!IsInteractable() || expanded_) return;
    expanded_ = true;
    world().GetService<EventSystem>().openDropdown = this;
}

void Dropdown::Hide() {
    if (!expanded_) return;
    expanded_ = false;
    auto& es = world().GetService<EventSystem>();
    // Another dropdown may have registered itself since, and its entry must stay.
    if (es.openDropdown == this) es.openDropdown = nullptr;
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

Rect Dropdown::OptionScreenRect(int i) const {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return {};
    Rect r = rt->screenRect();
    float h = itemHeight * rt->screenScale();
    float n = static_cast<float>(options.size());
    // Below the control, or above it when the list would leave the screen.
    bool below = r.y - h * n >= 0;
    // Y grows upward, and row 0 is the top row either way. With three rows of height 20 and the
    // control's bottom at 100, the rows start at 80, 60 and 40. With the bottom at 50 and the top
    // at 80 they go above, at 120, 100 and 80.
    float y = below ? r.y - h * static_cast<float>(i + 1) : r.yMax() + h * (n - static_cast<float>(i + 1));
    return {r.x, y, r.width, h};
}

int Dropdown::OptionAt(Vec2 p) const {
    if (!expanded_) return -1;
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
        if (OptionScreenRect(i).Contains(p)) return i;
    return -1;
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (!IsInteractable()) return;
    if (expanded_) {
        int i = OptionAt(e.position);
        // OptionAt needs the list still expanded, so it runs before this; SetValue comes after, so
        // listeners find the list closed.
        Hide();
        if (i >= 0) SetValue(i);
        return;
    }
    Show();
}

CT_COMPONENT(Dropdown)

}  // namespace ct
