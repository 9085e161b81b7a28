// Draws a laser beam from its object along the object's forward axis to the first thing in its
// way, or to MaxLength: the two points of the object's line, a hit effect at the beam's end, the
// beam's and the hit's particles started and stopped, and the line material's "_MainTex" and
// "_Noise" stretched with the beam's length so that they do not smear. It casts its ray every
// raycastInterval-th frame only; in between the beam keeps its last state. It only draws:
// LaserDestroyer on the same object does the damage.
#pragma once

#include <memory>
#include <vector>

#include "platform/core.h"

namespace ct {

class LineRenderer;
class Material;
class ParticleSystem;

class EGA_Laser : public Component {
public:
    Ref<GameObject> HitEffect;
    float HitOffset = 0;             // along the hit surface's normal
    float MaxLength = 50;
    float MainTextureLength = 1;     // repeats per world unit of beam
    float NoiseTextureLength = 1;
    int raycastInterval = 2;         // frames per beam update; below 1 counts as 1

    void Start() override;
    void Update() override;
    void UpdateLaser();
    void DisableLaser();
    static void Describe(Schema<EGA_Laser>& s);

private:
    Ref<LineRenderer> Laser;
    Vec4 Length{1, 1, 1, 1};  // x, y: main-texture scale; z, w: noise-texture scale
    bool LaserEnabled = false;
    int frameCounter = 0;
    std::vector<Ref<ParticleSystem>> Effects;
    std::vector<Ref<ParticleSystem>> Hit;
    std::shared_ptr<Material> laserMat;
};

}  // namespace ct
