// The move joystick: slides the camera rig over the horizontal plane, the way it faces when the
// knob is pushed up, to its right when pushed right.
#pragma once

#include "JoystickPad.h"

namespace ct {

class CameraJoystick : public JoystickPad {
public:
    float moveSpeed = 5;  // world units per second at full deflection
    static void Describe(Schema<CameraJoystick>& s);
    void Update() override;
};

}  // namespace ct
