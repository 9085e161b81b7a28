// Time spent in the physics step, measured by two services: services get their fixed-step
// callbacks in the order they were added, so one added before the physics and one after bracket
// the simulation step.
#pragma once

#include <chrono>
#include <memory>
#include <typeindex>

#include "platform/core.h"
#include "platform/physics.h"

struct PhysicsStopwatch {
    std::chrono::steady_clock::time_point started;
    double seconds = 0;

    // Adds the two stopwatch services around the physics service of `w`.
    void Install(ct::World& w) {
        w.AddService(std::type_index(typeid(Start)), std::make_unique<Start>(*this));
        w.GetService<ct::PhysicsWorld>();
        w.AddService(std::type_index(typeid(Stop)), std::make_unique<Stop>(*this));
    }

private:
    struct Start : ct::Service {
        explicit Start(PhysicsStopwatch& c) : c_(c) {}
        void FixedStep(float) override { c_.started = std::chrono::steady_clock::now(); }
        PhysicsStopwatch& c_;
    };
    struct Stop : ct::Service {
        explicit Stop(PhysicsStopwatch& c) : c_(c) {}
        void FixedStep(float) override {
            c_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - c_.started).count();
        }
        PhysicsStopwatch& c_;
    };
};
