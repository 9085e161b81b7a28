// The world's count of loose debris bodies: triangle fragments, broken-off cubes and building
// parts freed by a blast. Each removes itself after its own lifetime; the budget caps how many
// live at once, so a long barrage cannot pile up bodies until the physics step crawls. Past the
// budget the oldest piece is removed first, so what a player just blew up stays.
//
// The budget is the "debris-budget" setting (the program's --debris-budget), 300 when not given;
// below 1 there is no cap. `clear-debris` in a script and DebrisControls' key remove it all.
#pragma once

#include <deque>
#include <memory>

#include "platform/core.h"

namespace ct {

class DebrisBudget : public Service {
public:
    static constexpr int DEFAULT_BUDGET = 300;

    explicit DebrisBudget(World& w);
    static std::unique_ptr<DebrisBudget> CreateService(World& w);
    static DebrisBudget& Of(World& w) { return w.GetService<DebrisBudget>(); }

    int budget = DEFAULT_BUDGET;

    // Counts `piece` as debris (once); removes the oldest pieces beyond the budget at once.
    void Add(GameObject* piece);
    // Removes every live piece now (at the end of the frame); returns how many.
    int ClearAll();
    // Pieces alive and not yet on their way out.
    int liveCount() const;

private:
    void Prune();
    World& world_;
    std::deque<Ref<GameObject>> pieces_;  // oldest first
};

}  // namespace ct
