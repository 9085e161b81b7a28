#include "CameraRotateJoystick.h"

namespace ct {

void CameraRotateJoystick::Describe(Schema<CameraRotateJoystick>& s) {
    s.Inherit<JoystickPad>();
    s.Field("rotateSpeed", &CameraRotateJoystick::rotateSpeed);
}

void CameraRotateJoystick::Update() {
    Transform* cam = cameraTransform.get();
    if (!cam) return;
    // A positive angle about world up turns forward towards right in a left-handed frame.
    cam->RotateAround(cam->position(), Vec3::Up(), inputVector.x * rotateSpeed * world().time.deltaTime);
}

CT_COMPONENT(CameraRotateJoystick)

}  // namespace ct
