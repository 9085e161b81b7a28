#include "game/world/DebrisBudget.h"

#include <algorithm>
#include <cstdlib>

namespace ct {

namespace {
bool Gone(const Ref<GameObject>& r) { return !r || r->IsDestroying(); }

void ActionClearDebris(ScriptEnv& env, const ScriptLine&) {
    int n = DebrisBudget::Of(env.world).ClearAll();
    env.world.log.Info("Debris cleared: " + std::to_string(n));
}
}  // namespace

// `clear-debris`: removes every live piece of debris at once.
static const bool ct_script_action_clear_debris [[maybe_unused]] = ScriptActions::Get().Register("clear-debris", ActionClearDebris);

DebrisBudget::DebrisBudget(World& w) : world_(w) {
    std::string s = w.Setting("debris-budget");
    if (!s.empty()) {
        char* end = nullptr;
        long v = std::strtol(s.c_str(), &end, 10);
        if (end && *end == 0) budget = static_cast<int>(v);
        else w.log.Warning("debris-budget '" + s + "' is not a whole number; keeping " + std::to_string(budget));
    }
}

std::unique_ptr<DebrisBudget> DebrisBudget::CreateService(World& w) { return std::make_unique<DebrisBudget>(w); }

void DebrisBudget::Prune() {
    while (!pieces_.empty() && Gone(pieces_.front())) pieces_.pop_front();
    // Pieces that ran out their own lifetime leave holes; sweep them now and then.
    if (pieces_.size() > 64 && pieces_.size() > 2 * static_cast<size_t>(std::max(budget, 1)))
        std::erase_if(pieces_, Gone);
}

void DebrisBudget::Add(GameObject* piece) {
    if (!piece || piece->IsDestroying()) return;
    // By handle: a removed piece's handle never matches a present object's, and comparing them
    // looks nothing up (a blast adds hundreds of pieces in one frame).
    Handle h = piece->handle();
    for (const auto& r : pieces_)
        if (r.handle() == h) return;
    pieces_.emplace_back(piece);
    Prune();
    // No more pieces listed than the budget: none to take away, without counting the live ones.
    if (budget < 1 || pieces_.size() <= static_cast<size_t>(budget)) return;
    int live = liveCount();
    for (auto& r : pieces_) {
        if (live <= budget) break;
        if (Gone(r)) continue;
        world_.Destroy(r.get());
        --live;
    }
    Prune();
}

int DebrisBudget::ClearAll() {
    int n = 0;
    for (auto& r : pieces_)
        if (!Gone(r)) {
            world_.Destroy(r.get());
            ++n;
        }
    pieces_.clear();
    return n;
}

int DebrisBudget::liveCount() const {
    return static_cast<int>(std::count_if(pieces_.begin(), pieces_.end(), [](const Ref<GameObject>& r) { return !Gone(r); }));
}

}  // namespace ct
