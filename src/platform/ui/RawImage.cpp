/*
 * Registers RawImage as a component, adding its two fields to those of Graphic.
 */
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

void RawImage::Describe(Schema<RawImage>& s) {
    s.Inherit<Graphic>();
    s.Field("texture", &RawImage::texture);
    s.Field("uvRect", &RawImage::uvRect);
}

CT_COMPONENT(RawImage)

}  // namespace ct
