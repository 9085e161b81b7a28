/*
 * Grows the shock wave and dims the light from two running values that Start sets to zero. The
 * wave's scale is a plain sum of time and sizeSpeed, while the light follows a progress from 0 to
 * 1. The wave and the light are each optional, and lacking one does not stop the other. Removal
 * looks only at elapsed time, so a NukeDuration of 80 is cut off at progress 0.5.
 */
#include "game/munitions/Nuclear_bomb.h"

#include <algorithm>

namespace ct {

void Nuclear_bomb::Describe(Schema<Nuclear_bomb>& s) {
    s.Field("NukeDuration", &Nuclear_bomb::NukeDuration);
    s.Private("CurrentDuration", &Nuclear_bomb::CurrentDuration);
    s.Field("SizeCurve", &Nuclear_bomb::SizeCurve);
    s.Field("SizeCurve_multiply", &Nuclear_bomb::SizeCurve_multiply);
    s.Field("LightRadius", &Nuclear_bomb::LightRadius);
    s.Field("LightRadius_curve", &Nuclear_bomb::LightRadius_curve);
    s.Field("LightPower", &Nuclear_bomb::LightPower);
    s.Field("LightPower_curve", &Nuclear_bomb::LightPower_curve);
    s.Private("FinalCurveVaue", &Nuclear_bomb::FinalCurveVaue);
    s.Private("finalShockWaveSize", &Nuclear_bomb::finalShockWaveSize);
    s.Field("sizeSpeed", &Nuclear_bomb::sizeSpeed);
    s.Private("finalShockSizeF", &Nuclear_bomb::finalShockSizeF);
    s.Field("ShockWaveTransform", &Nuclear_bomb::ShockWaveTransform);
    s.Field("BlastLight", &Nuclear_bomb::BlastLight);
    s.Field("blowPart", &Nuclear_bomb::blowPart);
    s.Field("Mushrom", &Nuclear_bomb::Mushrom);
    s.Field("Emmis_mush", &Nuclear_bomb::Emmis_mush);
    s.Field("Emmis_steam", &Nuclear_bomb::Emmis_steam);
    s.Field("Mat_SizeCurve", &Nuclear_bomb::Mat_SizeCurve);
    s.Field("_mat_SizeCurve_multiply", &Nuclear_bomb::_mat_SizeCurve_multiply);
}

void Nuclear_bomb::Start() {
    finalShockWaveSize = Vec3{};
    CurrentDuration = 0;
    finalShockSizeF = 0;
}

void Nuclear_bomb::Update() {
    float dt = world().time.deltaTime;
    // Scaled by frame time, so growth does not depend on frame rate: a sizeSpeed of 1 gives a
    // scale of 10 after 10 seconds.
    finalShockSizeF += dt * sizeSpeed;
    finalShockWaveSize = {finalShockSizeF, finalShockSizeF, finalShockSizeF};
    if (ShockWaveTransform) ShockWaveTransform->SetLocalScale(finalShockWaveSize);

    // Progress comes from this sum: 10 seconds into a NukeDuration of 40 is 0.25, and past 40 it
    // stays at 1.
    CurrentDuration += dt;
    // The inspector keeps NukeDuration within 1 to 256; a file may not, and 0 must not divide.
    FinalCurveVaue = Mathf::Clamp01(CurrentDuration / std::clamp(NukeDuration, 1.0f, 256.0f));
    if (BlastLight) {
        BlastLight->intensity = LightPower * LightPower_curve.Evaluate(FinalCurveVaue);
        // The clamp keeps the range between LightRadius and 0 even if the curve overshoots: 0.25
        // turns 2048 into 1536.
        float c = Mathf::Clamp01(LightRadius_curve.Evaluate(FinalCurveVaue));
        BlastLight->range = LightRadius + (0 - LightRadius) * c;
    }
    if (CurrentDuration > LIFETIME) world().Destroy(gameObject());
}

CT_COMPONENT(Nuclear_bomb)

}  // namespace ct
