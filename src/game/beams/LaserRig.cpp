/*
 * Runs the life of a ring. Each Update advances two clocks, removes the rig when activeTime runs
 * out, and otherwise turns elapsedTime into a radius and a width for the variant's PlaceRing. A
 * variant's Start has to call BeginRing, since the centre is the world origin until then.
 */
#include "game/beams/LaserRig.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace ct {

void LaserRig::Describe(Schema<LaserRig>& s) {
    s.Field("rotationSpeed", &LaserRig::rotationSpeed);
    s.Field("startRadius", &LaserRig::startRadius);
    s.Field("endRadius", &LaserRig::endRadius);
    s.Field("startWidth", &LaserRig::startWidth);
    s.Field("endWidth", &LaserRig::endWidth);
    s.Field("activeDuration", &LaserRig::activeDuration);
    s.Private("center", &LaserRig::center);
    s.Private("elapsedTime", &LaserRig::elapsedTime);
    s.Private("activeTime", &LaserRig::activeTime);
}

// At time 0, slot 1 of 4 stands at 90 degrees, so a radius of 5 puts it 5 units along +Z from the
// centre. The count must not be 0, as it is a divisor.
Vec3 LaserRig::RingPosition(Vec3 c, double time, float degreesPerSecond, int index, int count, float radius) {
    // In double: game time grows without bound and the phase must not jitter after hours of play.
    double deg = time * degreesPerSecond + static_cast<double>(index) * 360.0 / static_cast<double>(count);
    double rad = deg * 3.14159265358979323846 / 180.0;
    return c + Vec3{static_cast<float>(std::cos(rad)) * radius, 0, static_cast<float>(std::sin(rad)) * radius};
}

void LaserRig::SetupLine(Transform* laser, float width, Vec3 end) {
    if (!laser) return;
    auto* line = laser->gameObject()->GetComponent<LineRenderer>();
    if (!line) return;
    line->SetWidth(width, width);
    if (line->positionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, end);
}

void LaserRig::BeginRing() {
    activeTime = 0;
    center = transform().position();
}

void LaserRig::Update() {
    // A rig already being removed must not place its lasers again.
    if (gameObject()->IsDestroying()) return;
    float dt = world().time.deltaTime;
    activeTime += dt;
    if (activeTime >= activeDuration) {
        world().Destroy(gameObject());
        return;
    }
    elapsedTime += dt;
    float duration = ChangeDuration();
    // A zero duration means the end values at once.
    float t = duration > 0 ? std::clamp(elapsedTime / duration, 0.0f, 1.0f) : 1.0f;
    // Going from 5 to 0.5 over 3 seconds, 1.5 seconds give t = 0.5 and a radius of 2.75.
    float radius = startRadius + t * (endRadius - startRadius);
    float width = startWidth + (endWidth - startWidth) * t;
    PlaceRing(radius, width);
}

}  // namespace ct
