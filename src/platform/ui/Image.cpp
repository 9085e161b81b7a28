/*
 * Describes an image's fields to the schema on top of those inherited from Graphic, and registers
 * Image as a component; a new field needs its own line here.
 */
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

void Image::Describe(Schema<Image>& s) {
    s.Inherit<Graphic>();
    s.Field("sprite", &Image::sprite);
    s.Field("type", &Image::type);
    s.Field("fillMethod", &Image::fillMethod);
    s.Field("fillAmount", &Image::fillAmount);
    s.Field("fillOrigin", &Image::fillOrigin);
    s.Field("fillClockwise", &Image::fillClockwise);
    s.Field("preserveAspect", &Image::preserveAspect);
    s.Field("cornerRadius", &Image::cornerRadius);
}

CT_COMPONENT(Image)

}  // namespace ct
