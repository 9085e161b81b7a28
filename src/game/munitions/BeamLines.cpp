/*
 * Two lookups that remember their answers: rays by emitter and length until the frame's list is
 * cleared, tagged objects until the world's presence version changes.
 */
#include "game/munitions/BeamLines.h"

#include <algorithm>

namespace ct {

const RaycastHit* BeamLines::FirstHit(const GameObject& emitter, float maxDistance) {
    for (const Line& l : lines_)
        if (l.emitter == &emitter && l.maxDistance == maxDistance) return l.hit ? &l.result : nullptr;
    Line l{&emitter, maxDistance, false, {}};
    l.hit = Physics::Raycast(world_, emitter.transform.position(), emitter.transform.forward(), l.result, maxDistance);
    // Misses are stored too, so an emitter aiming at nothing is also cast only once a frame.
    lines_.push_back(l);
    // This points into lines_, so it holds only until another line is added or the list is
    // cleared.
    return l.hit ? &lines_.back().result : nullptr;
}

const std::vector<GameObject*>& BeamLines::Tagged(const std::string& tag) {
    auto it = std::find_if(tagged_.begin(), tagged_.end(), [&](const TaggedObjects& t) { return t.tag == tag; });
    if (it == tagged_.end()) it = tagged_.insert(tagged_.end(), TaggedObjects{tag, 0, {}});
    if (it->presence != world_.presenceVersion()) {
        it->objects = world_.FindGameObjectsWithTag(tag);
        it->presence = world_.presenceVersion();
    }
    return it->objects;
}

}  // namespace ct
