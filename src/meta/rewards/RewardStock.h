// What both reward calendars do to the catalogue when a reward is claimed.
#pragma once

#include <string>
#include <vector>

#include "game/bombing/BombUIManager.h"

namespace ct {

// Adds `amount` (negative lowers it) to the stock of catalogue entry `index` and shows the new
// stock on the entry's count label and, when it is the active bomb, on the main count label. The
// entry's buttons are left as they are. The sum saturates at the limits of int instead of
// wrapping. Returns the new stock.
int AddRewardStock(BombUIManager& catalogue, size_t index, int amount);

// The texts' placeholders: "{0}", "{1}"… replaced by args[0], args[1]…
std::string FormatText(std::string pattern, const std::vector<std::string>& args);

}  // namespace ct
