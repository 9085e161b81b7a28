// A ring of lasers and nothing else: each turns round the centre and its line narrows (or widens)
// with the ring. What the lasers shoot is up to their own components.
#pragma once

#include <vector>

#include "game/beams/LaserRig.h"

namespace ct {

class LaserController : public LaserRig {
public:
    std::vector<Ref<Transform>> lasers;
    float focusDuration = 3;

    void Start() override;
    static void Describe(Schema<LaserController>& s);

protected:
    float ChangeDuration() const override { return focusDuration; }
    void PlaceRing(float radius, float width) override;
};

}  // namespace ct
