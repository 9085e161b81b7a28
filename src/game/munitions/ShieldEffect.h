// A short hit flash: the object's renderer shows the hit material for effectDuration seconds
// after each contact (a contact during the flash starts it over), then its normal material.
#pragma once

#include <memory>

#include "platform/core.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace ct {

class ShieldEffect : public Component {
public:
    std::shared_ptr<Material> normalMaterial;
    std::shared_ptr<Material> hitMaterial;
    float effectDuration = 0.2f;

    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    void Update() override;

    bool flashing() const { return isHit; }

    static void Describe(Schema<ShieldEffect>& s);

private:
    Ref<Renderer> rend;
    float timer = 0;
    bool isHit = false;
};

}  // namespace ct
