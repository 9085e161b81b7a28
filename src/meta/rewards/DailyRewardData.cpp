/*
 * Registers a calendar day's three authored fields with the schema by name, under two headers.
 */
#include "meta/rewards/DailyRewardData.h"

namespace ct {

void DailyRewardData::Describe(Schema<DailyRewardData>& s) {
    s.Header("Reward Config").Field("rewardName", &DailyRewardData::rewardName);
    s.Field("addStock", &DailyRewardData::addStock);
    s.Header("UI Button").Field("dayButton", &DailyRewardData::dayButton);
}

}  // namespace ct
