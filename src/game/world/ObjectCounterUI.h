// The destruction counter: houses, trees and cars destroyed since the scene started, as
// "destroyed/total" labels, and a one-time pop-up per kind when none of that kind is left.
// An object counts while it is present (active) and tagged; the totals are fixed on the first frame.
#pragma once

#include <string>

#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class ObjectCounterUI : public Component {
public:
    Ref<Text> rumahText;
    Ref<Text> pohonText;
    Ref<Text> carText;
    Ref<GameObject> rumahZeroObject;
    Ref<GameObject> pohonZeroObject;
    Ref<GameObject> carZeroObject;

    void Start() override;
    void Update() override;

    // The rich-text line of one kind: the colon in black, destroyed in green, total in red.
    static std::string Line(const std::string& kind, int destroyed, int total);

    static void Describe(Schema<ObjectCounterUI>& s);

private:
    int Present(const char* tag) const;

    int totalRumah = 0;
    int totalPohon = 0;
    int totalCar = 0;
    bool rumahPopupShown = false;
    bool pohonPopupShown = false;
    bool carPopupShown = false;
    // What the labels show now: they are rewritten only when a count (or a label) changes.
    struct Shown {
        int h = -1, t = -1, c = -1;
        const Text *rumah = nullptr, *pohon = nullptr, *car = nullptr;
        bool operator==(const Shown&) const = default;
    } shown_;
    // The counts, taken again only when something appeared, went or was switched on or off.
    uint64_t countedAt_ = 0;
    int present_[3] = {0, 0, 0};
};

}  // namespace ct
