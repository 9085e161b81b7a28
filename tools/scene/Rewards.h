// The rewards of the game scene: the rewards button (top right) and its panel, with the seven-day
// calendar (WeeklyRewardManager), its result popup, and the daily claim (DailyRewardManager).
#pragma once

#include <string>
#include <vector>

#include "scene/SceneJson.h"

namespace scene {

// One child of the game's canvas, named "Rewards". `catalogue` is the path of the object that
// carries the BombUIManager; `bombNames` the catalogue's entries, which the calendar's days name.
J RewardsInterface(const std::string& catalogue, const std::vector<std::string>& bombNames);

}  // namespace scene
