/*
 * Changes a bomb's stock together with the labels that show it, and fills numbered placeholders in
 * message texts.
 */
#include "meta/rewards/RewardStock.h"

#include <algorithm>
#include <limits>
#include <string>

namespace ct {

int AddRewardStock(BombUIManager& catalogue, size_t index, int amount) {
    // The index is not checked here, so callers must pass a valid one.
    BombData& entry = catalogue.bombs[index];
    // Added in 64 bits so that the sum cannot overflow before the clamp: 2147483647 + 5 ends as
    // 2147483647.
    int64_t sum = int64_t(entry.stock) + amount;
    entry.stock = static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    std::string shown = std::to_string(entry.stock);
    if (entry.countText) entry.countText->text = shown;
    if (catalogue.GetSelectedBomb() == &entry && catalogue.mainCountText) catalogue.mainCountText->text = shown;
    return entry.stock;
}

std::string FormatText(std::string pattern, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string key = "{" + std::to_string(i) + "}";
        // The search resumes after the inserted text, so an argument containing its own
        // placeholder cannot loop forever.
        for (size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key, at + args[i].size()))
            pattern.replace(at, key.size(), args[i]);
    }
    return pattern;
}

}  // namespace ct
