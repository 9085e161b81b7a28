// The full-screen card a stand-in shows in place of an ad: "TEST AD", the network it stands in
// for, a countdown of the ad's length in real time (the game clock may stand still meanwhile) and
// a close button. Closing before the countdown ends is a skip. The person watching may be played
// by the stand-in's behaviour (watch to the end, or skip).
#pragma once

#include <functional>

#include "platform/ads/StandInCore.h"
#include "platform/ui.h"

namespace ct {

class AdStandInCard : public Component {
public:
    static AdStandInCard* Create(World& w, const std::string& network, Color colour, ads::CardSpec spec);

    void Update() override;
    // The close button.
    void Close();
    bool finished() const { return finished_; }
    float remaining() const;

    static void Describe(Schema<AdStandInCard>& s);

private:
    ads::CardSpec spec_;
    AdStandInPlacement placement_;
    float elapsed_ = 0;
    bool finished_ = false;
    bool closed_ = false;
    Ref<Text> countdown_;
};

}  // namespace ct
