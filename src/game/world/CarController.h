#pragma once

#include <vector>

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

// Drives a car's rigid body from the "Vertical" (forward) and "Horizontal" (turn) input axes.
class CarController : public Component {
public:
    float speed = 10;
    float turnSpeed = 50;
    std::vector<Ref<Transform>> wheels;
    Ref<Rigidbody> rb;

    void Start() override;
    void FixedUpdate() override;
    void RotateWheels(float move);
    static void Describe(Schema<CarController>& s);
};

}  // namespace ct
