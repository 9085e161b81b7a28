/*
 * Moves and turns the body once per physics step, then spins the wheels to match the forward
 * travel. Start looks up the body; without one, FixedUpdate leaves both car and wheels still.
 */
#include "CarController.h"

#include "platform/input.h"

namespace ct {

void CarController::Start() { rb = GetComponent<Rigidbody>(); }

void CarController::FixedUpdate() {
    Rigidbody* body = rb.get();
    if (!body) return;
    auto& in = world().GetService<Input>();
    float dt = world().time.fixedDeltaTime;
    float move = in.GetAxis("Vertical") * speed;
    float turn = in.GetAxis("Horizontal") * turnSpeed;
    body->MovePosition(body->position() + transform().forward() * (move * dt));
    // At full axis, a turnSpeed of 50 and a step of 0.02 seconds turn the car by 1 degree.
    body->MoveRotation(body->rotation() * Quat::AngleAxis(turn * dt, Vec3::Up()));
    RotateWheels(move);
}

void CarController::RotateWheels(float move) {
    // Five degrees per unit travelled; a negative `move` rolls the wheels backwards.
    float deg = move * 5 * world().time.fixedDeltaTime;
    for (auto& w : wheels)
        if (Transform* t = w.get()) t->Rotate(Vec3{deg, 0, 0});
}

void CarController::Describe(Schema<CarController>& s) {
    s.Field("speed", &CarController::speed);
    s.Field("turnSpeed", &CarController::turnSpeed);
    s.Field("wheels", &CarController::wheels);
    s.Private("rb", &CarController::rb);
}

CT_COMPONENT(CarController)

}  // namespace ct
