#include "CameraJoystick.h"

namespace ct {

void CameraJoystick::Describe(Schema<CameraJoystick>& s) {
    s.Inherit<JoystickPad>();
    s.Field("moveSpeed", &CameraJoystick::moveSpeed);
}

namespace {
// The horizontal part of a direction, of length 1, or zero when it has (almost) none.
Vec3 Flat(Vec3 d) {
    d.y = 0;
    return d.Magnitude() > 0.00001f ? d / d.Magnitude() : Vec3{};
}
}  // namespace

void CameraJoystick::Update() {
    Transform* cam = cameraTransform.get();
    if (!cam) return;
    Vec3 f = Flat(cam->forward());
    Vec3 r = Flat(cam->right());
    Vec3 v = f * inputVector.y + r * inputVector.x;
    cam->SetPosition(cam->position() + v * moveSpeed * world().time.deltaTime);
}

CT_COMPONENT(CameraJoystick)

}  // namespace ct
