#pragma once

#include <vector>

#include "platform/core.h"

namespace ct {

// Drives a car round a loop of waypoints by moving its transform, turning towards the next one.
class CarPathFollower : public Component {
public:
    std::vector<Ref<Transform>> waypoints;
    float speed = 5;
    float turnSpeed = 5;
    std::vector<Ref<Transform>> wheels;
    int currentWaypoint = 0;

    void Update() override;
    void RotateWheels();
    static void Describe(Schema<CarPathFollower>& s);
};

}  // namespace ct
