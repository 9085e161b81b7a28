// The turn joystick: turns the camera rig about the world's vertical axis; pushing the knob right
// turns the view right. The knob's vertical deflection turns nothing.
#pragma once

#include "JoystickPad.h"

namespace ct {

class CameraRotateJoystick : public JoystickPad {
public:
    float rotateSpeed = 100;  // degrees per second at full horizontal deflection
    static void Describe(Schema<CameraRotateJoystick>& s);
    void Update() override;
};

}  // namespace ct
