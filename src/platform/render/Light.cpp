/*
 * Declares Light's fields to the schema, with limits of 0 to 1,000,000 on range, and hands the
 * type to CT_COMPONENT.
 */
#include "platform/render.h"

namespace ct {

void Light::Describe(Schema<Light>& s) {
    s.Field("type", &Light::type);
    s.Field("color", &Light::color);
    s.Field("intensity", &Light::intensity);
    s.Field("range", &Light::range).Range(0, 1e6);
    s.Field("spotAngle", &Light::spotAngle);
    s.Field("shadows", &Light::shadows);
    s.Field("shadowStrength", &Light::shadowStrength);
}

CT_COMPONENT(Light)

}  // namespace ct
