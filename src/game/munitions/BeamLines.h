// What each laser emitter's beam line meets this frame. Every explodable object tests the line of
// every emitter each frame; the line and what it meets are the same for all of them, so the first
// to ask casts the ray and the others read its answer. Answers are forgotten as each frame begins.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class BeamLines : public Service {
public:
    explicit BeamLines(World& w) : world_(w) {}
    static std::unique_ptr<BeamLines> CreateService(World& w) { return std::make_unique<BeamLines>(w); }
    static BeamLines& Of(World& w) { return w.GetService<BeamLines>(); }

    // The first collider on the emitter's forward line within `maxDistance`; null when none.
    const RaycastHit* FirstHit(const GameObject& emitter, float maxDistance);
    // The present objects with the tag, as FindGameObjectsWithTag gives them; looked up again
    // only when the world's presence changed, not by every explodable object every frame.
    const std::vector<GameObject*>& Tagged(const std::string& tag);
    void BeginFrame() override { lines_.clear(); }

private:
    struct Line {
        const GameObject* emitter;
        float maxDistance;
        bool hit;
        RaycastHit result;
    };
    struct TaggedObjects {
        std::string tag;
        uint64_t presence = 0;
        std::vector<GameObject*> objects;
    };
    World& world_;
    std::vector<Line> lines_;
    std::vector<TaggedObjects> tagged_;
};

}  // namespace ct
