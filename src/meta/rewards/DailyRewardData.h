// One day of the weekly calendar, authored inside WeeklyRewardManager.dailyRewards.
#pragma once

#include <string>

#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

struct DailyRewardData {
    std::string rewardName;   // the catalogue's bombName that gets the stock (exact match)
    int addStock = 1;
    Ref<Button> dayButton;    // a day without one cannot be claimed; the calendar still passes it

    static void Describe(Schema<DailyRewardData>& s);
};

}  // namespace ct
