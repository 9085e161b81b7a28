// The nuclear blast effect: grows the shock-wave sphere without limit, fades the blast light's
// intensity and range along authored curves over NukeDuration seconds, and removes the whole
// effect once it has run for 40 seconds.
#pragma once

#include "platform/core.h"
#include "platform/render.h"

namespace ct {

class Nuclear_bomb : public Component {
public:
    static constexpr float LIFETIME = 40;  // seconds, whatever NukeDuration says

    float NukeDuration = 40;               // 1 to 256: seconds over which the light curves run
    float CurrentDuration = 0;
    AnimationCurve SizeCurve;              // authored; nothing reads it
    float SizeCurve_multiply = 0;          // authored; nothing reads it
    float LightRadius = 2048;              // light range at curve value 0
    AnimationCurve LightRadius_curve;      // progress → fraction of the way from LightRadius to 0
    float LightPower = 64;                 // light intensity at curve value 1
    AnimationCurve LightPower_curve;       // progress → factor of LightPower
    float FinalCurveVaue = 0;              // blast progress of the last frame, 0 to 1
    Vec3 finalShockWaveSize{};
    float sizeSpeed = 1;                   // growth of the shock wave's scale per second
    float finalShockSizeF = 0;
    Ref<Transform> ShockWaveTransform;
    Ref<Light> BlastLight;
    Ref<ParticleSystem> blowPart;          // authored; nothing reads it
    Ref<MeshRenderer> Mushrom;             // authored; nothing reads it
    float Emmis_mush = 0;                  // authored; nothing reads it
    float Emmis_steam = 0;                 // authored; nothing reads it
    AnimationCurve Mat_SizeCurve;          // authored; nothing reads it
    float _mat_SizeCurve_multiply = 0;     // authored; nothing reads it

    void Start() override;
    void Update() override;

    static void Describe(Schema<Nuclear_bomb>& s);
};

}  // namespace ct
