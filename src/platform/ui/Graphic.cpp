/*
 * Describes the fields that graphics share, and gives a graphic its RectTransform, adding one when
 * the object has none.
 */
#include "platform/ui.h"

namespace ct {

void Graphic::Describe(Schema<Graphic>& s) {
    s.Field("color", &Graphic::color);
    s.Field("raycastTarget", &Graphic::raycastTarget);
}

RectTransform* Graphic::rectTransform() const {
    RectTransform* r = GetComponent<RectTransform>();
    if (!r) r = gameObject()->AddComponent<RectTransform>();
    return r;
}

}  // namespace ct
