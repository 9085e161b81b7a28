#include "game/munitions/BeamLines.h"

namespace ct {

const RaycastHit* BeamLines::FirstHit(const GameObject& emitter, float maxDistance) {
    for (const Line& l : lines_)
        if (l.emitter == &emitter && l.maxDistance == maxDistance) return l.hit ? &l.result : nullptr;
    Line l{&emitter, maxDistance, false, {}};
    l.hit = Physics::Raycast(world_, emitter.transform.position(), emitter.transform.forward(), l.result, maxDistance);
    lines_.push_back(l);
    return l.hit ? &lines_.back().result : nullptr;
}

}  // namespace ct
