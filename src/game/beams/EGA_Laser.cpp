/*
 * Draws the beam by casting a ray and writing the result to the line, the hit effect, the particle
 * systems and the line's material. Start gathers all of these once, and Update counts frames and
 * calls UpdateLaser on the ones that are due. The particle helpers check the playing state first,
 * so they can be called on every beam update. LaserEnabled records whether the line has been
 * switched on.
 */
#include "game/beams/EGA_Laser.h"

#include "platform/physics.h"
#include "platform/render.h"

namespace ct {

namespace {
std::vector<Ref<ParticleSystem>> SystemsOf(GameObject* go) {
    std::vector<Ref<ParticleSystem>> r;
    for (ParticleSystem* p : go->GetComponentsInChildren<ParticleSystem>(true)) r.emplace_back(p);
    return r;
}
void PlayAll(const std::vector<Ref<ParticleSystem>>& systems) {
    // A system that is already playing is left alone, so a beam resting on a surface does not
    // start its particles again on each update. Empty references are skipped.
    for (const auto& p : systems)
        if (p && !p->isPlaying()) p->Play(false);
}
void StopAll(const std::vector<Ref<ParticleSystem>>& systems) {
    for (const auto& p : systems)
        if (p && p->isPlaying()) p->Stop(false);
}
}  // namespace

void EGA_Laser::Describe(Schema<EGA_Laser>& s) {
    s.Header("Laser Settings");
    s.Field("HitEffect", &EGA_Laser::HitEffect);
    s.Field("HitOffset", &EGA_Laser::HitOffset);
    s.Field("MaxLength", &EGA_Laser::MaxLength);
    s.Header("Texture Settings");
    s.Field("MainTextureLength", &EGA_Laser::MainTextureLength);
    s.Field("NoiseTextureLength", &EGA_Laser::NoiseTextureLength);
    s.Header("Optimization");
    s.Field("raycastInterval", &EGA_Laser::raycastInterval);
    s.Tooltip("Raycast dilakukan tiap n frame (misal 2 = setiap 2 frame)");
    s.Private("Laser", &EGA_Laser::Laser);
    s.Private("Length", &EGA_Laser::Length);
    s.Private("LaserEnabled", &EGA_Laser::LaserEnabled);
    s.Private("frameCounter", &EGA_Laser::frameCounter);
    s.Private("Effects", &EGA_Laser::Effects);
    s.Private("Hit", &EGA_Laser::Hit);
    s.Private("laserMat", &EGA_Laser::laserMat);
    s.Operation("UpdateLaser", &EGA_Laser::UpdateLaser);
    s.Operation("DisableLaser", &EGA_Laser::DisableLaser);
}

void EGA_Laser::Start() {
    LineRenderer* line = GetComponent<LineRenderer>();
    Laser = line;
    if (line) laserMat = line->material();
    // A HitEffect placed below this object has its systems in both lists, so a miss stops those
    // too, although the rest of Effects is left as it is.
    Effects = SystemsOf(gameObject());
    if (HitEffect) Hit = SystemsOf(HitEffect.get());
}

void EGA_Laser::Update() {
    if (!Laser || !laserMat) return;
    ++frameCounter;
    // The lower limit keeps the modulo below from dividing by zero. With an interval of 2, the
    // beam is updated on counts 2, 4, 6 and so on; the counter goes up first, so count 1 draws
    // nothing.
    int interval = raycastInterval < 1 ? 1 : raycastInterval;
    if (frameCounter % interval == 0) UpdateLaser();
}

void EGA_Laser::UpdateLaser() {
    LineRenderer* line = Laser.get();
    if (!line) return;
    Vec3 origin = transform().position();
    Vec3 forward = transform().forward();
    if (line->positionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, origin);
    GameObject* hitEffect = HitEffect.get();
    float length;
    RaycastHit hit;
    if (Physics::Raycast(world(), origin, forward, hit, MaxLength)) {
        line->SetPosition(1, hit.point);
        // The offset lifts the effect off the surface: with HitOffset 0.1 on level ground it sits
        // 0.1 above the hit point.
        if (hitEffect) hitEffect->transform.SetPositionAndRotation(hit.point + hit.normal * HitOffset, Quat::Identity());
        PlayAll(Effects);
        PlayAll(Hit);
        length = Vec3::Distance(origin, hit.point);
    } else {
        Vec3 end = origin + forward * MaxLength;
        line->SetPosition(1, end);
        if (hitEffect) hitEffect->transform.SetPosition(end);
        StopAll(Hit);
        length = Vec3::Distance(origin, end);
    }
    // A 20-unit beam with MainTextureLength 0.5 gets an x scale of 10. The y and w parts are not
    // touched here and keep their value.
    Length.x = length * MainTextureLength;
    Length.z = length * NoiseTextureLength;
    // The flag limits the switch to the first update after the start or after DisableLaser.
    if (!LaserEnabled) {
        line->SetEnabled(true);
        LaserEnabled = true;
    }
    if (laserMat) {
        laserMat->SetTextureScale("_MainTex", {Length.x, Length.y});
        laserMat->SetTextureScale("_Noise", {Length.z, Length.w});
    }
}

void EGA_Laser::DisableLaser() {
    if (LineRenderer* line = Laser.get()) line->SetEnabled(false);
    StopAll(Effects);
    StopAll(Hit);
    LaserEnabled = false;
}

CT_COMPONENT(EGA_Laser)

}  // namespace ct
