// The seven-day reward calendar: one button per day, only today's enabled and only until it is
// claimed. A claim adds the day's stock to the catalogue entry the day names and shows a popup.
// The calendar moves to the next day (7 wraps to 1) on the first load on a later US Eastern date
// than the last claim, and only once per claimed day: loading the game twice on one day before
// claiming does not skip a day's reward.
//
// Kept in the preferences store: "WeeklyReward_CurrentDay" (written on every load and claim),
// "WeeklyReward_LastDate" (the Eastern date of the last claim at midnight, as date text) and
// "WeeklyReward_ClaimedToday" (1 after a claim, 0 once the day has moved on).
#pragma once

#include <vector>

#include "game/bombing/BombUIManager.h"
#include "meta/rewards/DailyRewardData.h"
#include "platform/clock.h"
#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class WeeklyRewardManager : public Component {
public:
    static constexpr int totalDays = 7;
    static constexpr const char* PREF_DAY = "WeeklyReward_CurrentDay";
    static constexpr const char* PREF_DATE = "WeeklyReward_LastDate";
    static constexpr const char* PREF_CLAIMED = "WeeklyReward_ClaimedToday";

    Ref<BombUIManager> bombUIManager;
    std::vector<DailyRewardData> dailyRewards = std::vector<DailyRewardData>(totalDays);  // day 1 first
    Ref<Text> infoText;
    Ref<Button> resetButton;          // optional
    Ref<GameObject> rewardPopup;      // optional
    Ref<Text> popupText;              // optional
    Ref<Button> closePopupButton;     // optional

    // LoadProgress, SetupButtons, then the reset and close listeners; the popup starts hidden.
    void Start() override;
    void LoadProgress();
    void SetupButtons();
    // The handler of day button `index` (day − 1). The buttons' enabled state is the only guard.
    void ClaimReward(int index);
    void ShowRewardPopup(std::string bombName, int added, int finalStock);
    // Today at midnight in the US Eastern zone ("Eastern Standard Time"); the UTC date when that
    // zone is not available.
    DateTime GetUSTime();
    void ResetRewards();
    void UpdateInfoText();
    void ClosePopup();

    int day() const { return currentDay; }
    static void Describe(Schema<WeeklyRewardManager>& s);

private:
    void BindButtons(bool showInfo);
    int currentDay = 1;
};

}  // namespace ct
