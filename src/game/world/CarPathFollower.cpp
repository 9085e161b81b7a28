#include "CarPathFollower.h"

namespace ct {

void CarPathFollower::Update() {
    if (waypoints.empty()) return;
    if (currentWaypoint < 0 || currentWaypoint >= static_cast<int>(waypoints.size())) currentWaypoint = 0;
    Transform* wp = waypoints[static_cast<size_t>(currentWaypoint)].get();
    if (!wp) return;
    float dt = world().time.deltaTime;
    Vec3 target = wp->position();
    Vec3 dir = (target - transform().position()).Normalized();
    Quat desired = Quat::LookRotation(dir, Vec3::Up());
    // Turned, then moved along the new heading: set as one change, so the car's parts follow once.
    Quat turned = Quat::Slerp(transform().rotation(), desired, std::min(dt * turnSpeed, 1.0f));
    transform().SetPositionAndRotation(transform().position() + turned * Vec3::Forward() * (speed * dt), turned);
    RotateWheels();
    if (Vec3::Distance(transform().position(), target) < 1.0f) {
        ++currentWaypoint;
        if (currentWaypoint >= static_cast<int>(waypoints.size())) currentWaypoint = 0;
    }
}

void CarPathFollower::RotateWheels() {
    float deg = speed * 10 * world().time.deltaTime;
    for (auto& w : wheels)
        if (Transform* t = w.get()) t->Rotate(Vec3{deg, 0, 0});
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
