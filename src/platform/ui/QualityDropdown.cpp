/*
 * Keeps a dropdown in step with the render quality in both directions. Start fills the options
 * from the level names and subscribes to changes; a pick goes through Choose to the render
 * service, while Show, run each frame, copies the level in force back without notifying, so the
 * two never feed each other.
 */
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

void QualityDropdown::Start() {
    Dropdown* d = dropdown.get();
    if (!d) d = GetComponent<Dropdown>();
    if (!d) {
        world().log.Warning("QualityDropdown: no Dropdown on " + gameObject()->name + " to show the quality levels in");
        return;
    }
    dropdown = d;
    d->options.clear();
    for (const std::string& n : EnumNames(QualityLevel{})) d->options.emplace_back(n);
    Show();
    // The listener holds a Ref and checks it on each call, because the dropdown can outlive this
    // component.
    Ref<QualityDropdown> self = this;
    d->onValueChanged.AddListener([self](int index) {
        if (QualityDropdown* q = self.get()) q->Choose(index);
    });
}

void QualityDropdown::Show() {
    Dropdown* d = dropdown.get();
    // The level is used as an index into options below, so the list must hold exactly the three
    // levels.
    if (!d || d->options.size() != 3) return;
    int level = static_cast<int>(world().GetService<RenderService>().quality());
    // shown_ forces the first pass through, so the caption is filled even when the value already
    // matches.
    if (d->value() == level && shown_) return;
    d->SetValueWithoutNotify(level);
    if (d->captionText) d->captionText->text = d->options[static_cast<size_t>(level)].text;
    shown_ = true;
}

void QualityDropdown::Update() {
    // The level in force may change elsewhere: picked when the window opens, or by --quality.
    Show();
}

void QualityDropdown::Choose(int index) {
    if (index < 0 || index > 2) return;
    world().GetService<RenderService>().SetQuality(static_cast<QualityLevel>(index), true);
    world().log.Info("Quality: " + EnumNames(QualityLevel{})[static_cast<size_t>(index)]);
}

void QualityDropdown::Describe(Schema<QualityDropdown>& s) {
    s.Field("dropdown", &QualityDropdown::dropdown);
    s.Operation("Choose", &QualityDropdown::Choose);
}

CT_COMPONENT(QualityDropdown)

}  // namespace ct
