#include "CarPathFollower.h"

namespace ct {

void CarPathFollower::Update() {
    if (waypoints.empty()) return;
    if (currentWaypoint < 0 || currentWaypoint >= static_cast<int>(waypoints.size())) currentWaypoint = 0;
    Transform* wp = waypoints[static_cast<size_t>(currentWaypoint)].get();
    if (!wp) return;
    float dt = world().time.deltaTime;
    Vec3 target = wp->position();
    // The car's place is read once: under a parent, each read walks the parent chain.
    Vec3 at = transform().position();
    Vec3 dir = (target - at).Normalized();
    Quat desired = Quat::LookRotation(dir, Vec3::Up());
    // Turned, then moved along the new heading: set as one change, so the car's parts follow once.
    Quat turned = Quat::Slerp(transform().rotation(), desired, std::min(dt * turnSpeed, 1.0f));
    at = at + turned * Vec3::Forward() * (speed * dt);
    transform().SetPositionAndRotation(at, turned);
    RotateWheels();
    if (Vec3::Distance(at, target) < 1.0f) {
        ++currentWaypoint;
        if (currentWaypoint >= static_cast<int>(waypoints.size())) currentWaypoint = 0;
    }
}

void CarPathFollower::RotateWheels() {
    // Every wheel turns by the same angle: the turn is made once, not once per wheel.
    // A turn about the axle alone: the same quaternion as Euler angles (x, 0, 0), without the two
    // turns by nothing.
    Quat spin = Quat::AngleAxis(speed * 10 * world().time.deltaTime, Vec3::Right());
    for (auto& w : wheels)
        if (Transform* t = w.get()) t->SetLocalRotation(t->localRotation() * spin);
}

void CarPathFollower::Describe(Schema<CarPathFollower>& s) {
    s.Field("waypoints", &CarPathFollower::waypoints);
    s.Field("speed", &CarPathFollower::speed);
    s.Field("turnSpeed", &CarPathFollower::turnSpeed);
    s.Field("wheels", &CarPathFollower::wheels);
    s.Private("currentWaypoint", &CarPathFollower::currentWaypoint);
}

CT_COMPONENT(CarPathFollower)

}  // namespace ct
