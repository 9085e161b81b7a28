/*
 * Keeps a seven-day calendar in step with the preferences store. LoadProgress works out the
 * current day from the stored date and claimed flag, BindButtons turns that into the enabled state
 * of the day buttons, and a press runs ClaimReward, which adds the stock, saves, shows the popup
 * and binds again. Loading has to come before binding, which compares each button's position with
 * currentDay. The claimed flag is read from the store at each binding, not held in a field, so it
 * must be written there first.
 */
#include "meta/rewards/WeeklyRewardManager.h"

#include "meta/rewards/RewardStock.h"
#include "platform/prefs.h"

namespace ct {

void WeeklyRewardManager::Describe(Schema<WeeklyRewardManager>& s) {
    s.Header("Referensi Script").Field("bombUIManager", &WeeklyRewardManager::bombUIManager);
    s.Header("Reward Harian (7 Hari)").Field("dailyRewards", &WeeklyRewardManager::dailyRewards);
    s.Header("UI Info").Field("infoText", &WeeklyRewardManager::infoText);
    s.Header("Reset Button").Field("resetButton", &WeeklyRewardManager::resetButton);
    s.Header("POPUP UI").Field("rewardPopup", &WeeklyRewardManager::rewardPopup);
    s.Field("popupText", &WeeklyRewardManager::popupText);
    s.Field("closePopupButton", &WeeklyRewardManager::closePopupButton);
    s.Private("currentDay", &WeeklyRewardManager::currentDay);
    s.Operation("LoadProgress", &WeeklyRewardManager::LoadProgress);
    s.Operation("SetupButtons", &WeeklyRewardManager::SetupButtons);
    s.Operation("ClaimReward", &WeeklyRewardManager::ClaimReward);
    s.Operation("ShowRewardPopup", &WeeklyRewardManager::ShowRewardPopup);
    s.Operation("ResetRewards", &WeeklyRewardManager::ResetRewards);
    s.Operation("UpdateInfoText", &WeeklyRewardManager::UpdateInfoText);
    s.Operation("ClosePopup", &WeeklyRewardManager::ClosePopup);
}

void WeeklyRewardManager::Start() {
    LoadProgress();
    SetupButtons();
    Ref<WeeklyRewardManager> self(this);
    if (resetButton) resetButton->onClick.AddListener([self] { if (self) self->ResetRewards(); });
    if (rewardPopup) rewardPopup->SetActive(false);
    if (closePopupButton) closePopupButton->onClick.AddListener([self] { if (self) self->ClosePopup(); });
}

DateTime WeeklyRewardManager::GetUSTime() {
    Clock& clock = world().GetService<Clock>();
    DateTime utc = clock.UtcNow();
    // Converted before the time of day is cut off: 02:00 UTC is still the previous evening in the
    // Eastern zone and must give the previous date.
    return clock.UtcToZone(utc, "Eastern Standard Time").value_or(utc).Date();
}

void WeeklyRewardManager::LoadProgress() {
    Prefs& prefs = world().GetService<Prefs>();
    currentDay = prefs.GetInt(PREF_DAY, 1);
    std::string saved = prefs.GetString(PREF_DATE, "");
    DateTime today = GetUSTime();
    auto last = DateTime::Parse(saved);
    // The day moves on from a claimed day only: until today's day is claimed, later loads find
    // the flag cleared and leave it where it is.
    if (last && today.DaysSince(*last) >= 1.0 && prefs.GetInt(PREF_CLAIMED, 0) == 1) {
        currentDay += 1;
        if (currentDay > totalDays) currentDay = 1;
        // The old claim date stays stored, so clearing this flag is what stops the next load from
        // moving the day on again.
        prefs.SetInt(PREF_CLAIMED, 0);
    }
    prefs.SetInt(PREF_DAY, currentDay);
    prefs.Save();
}

void WeeklyRewardManager::SetupButtons() { BindButtons(true); }

// showInfo is false after a claim, so that the claim message is not replaced by the "Ready To
// Claim" text.
void WeeklyRewardManager::BindButtons(bool showInfo) {
    int claimed = world().GetService<Prefs>().GetInt(PREF_CLAIMED, 0);
    Ref<WeeklyRewardManager> self(this);
    for (size_t i = 0; i < dailyRewards.size(); ++i) {
        Button* button = dailyRewards[i].dayButton.get();
        if (!button) continue;
        int index = static_cast<int>(i);
        // With currentDay 3 and nothing claimed, only index 2 is enabled; once the flag is 1, no
        // button is.
        button->interactable = index + 1 == currentDay && claimed == 0;
        // The buttons are bound again after each claim and reset; without this, one press would
        // run ClaimReward several times.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([self, index] { if (self) self->ClaimReward(index); });
    }
    if (showInfo) UpdateInfoText();
}

void WeeklyRewardManager::UpdateInfoText() {
    if (infoText)
        infoText->text = FormatText("🎁 Day {0} from {1}.\nReady To Claim!", {std::to_string(currentDay), std::to_string(totalDays)});
}

void WeeklyRewardManager::ClaimReward(int index) {
    if (!bombUIManager) {
        log().Error("❌ BombUIManager belum di-assign!");
        return;
    }
    if (index < 0 || index >= static_cast<int>(dailyRewards.size())) return;
    const DailyRewardData& record = dailyRewards[static_cast<size_t>(index)];
    std::string name = record.rewardName;
    int added = record.addStock;
    auto& bombs = bombUIManager->bombs;
    // Takes the first entry with exactly this name. Reaching the end means no match, and the claim
    // stops before anything is changed or saved, so the day stays claimable.
    size_t entry = 0;
    while (entry < bombs.size() && bombs[entry].bombName != name) ++entry;
    if (entry == bombs.size()) {
        log().Warning("⚠️ Bomb '" + name + "' tidak ditemukan!");
        return;
    }
    int finalStock = AddRewardStock(*bombUIManager, entry, added);

    Prefs& prefs = world().GetService<Prefs>();
    // The date and the flag are both needed by LoadProgress: the flag lets the day move on, the
    // date says when.
    prefs.SetString(PREF_DATE, GetUSTime().ToText());
    prefs.SetInt(PREF_CLAIMED, 1);
    prefs.SetInt(PREF_DAY, currentDay);
    prefs.Save();

    if (record.dayButton) record.dayButton->interactable = false;
    std::vector<std::string> values{std::to_string(currentDay), name, std::to_string(added)};
    if (infoText) infoText->text = FormatText("✅ Day {0}: {1} +{2} stock!", values);
    log().Info(FormatText("🎁 Reward Day-{0}: {1} +{2}", values));
    ShowRewardPopup(name, added, finalStock);
    // Reads the flag just stored as 1 and so disables every day button that exists.
    BindButtons(false);
}

void WeeklyRewardManager::ShowRewardPopup(std::string bombName, int added, int finalStock) {
    if (!rewardPopup || !popupText) return;
    rewardPopup->SetActive(true);
    // The name is joined in directly, so braces inside it are not taken for placeholders.
    popupText->text = "<size=45><b>🎁 Reward Claimed!</b></size>\n\nBomb: <b>" + bombName + "</b>\n" +
                      FormatText("Reward: <color=#4FFF4F>+{0} Stock</color>\n", {std::to_string(added)}) +
                      FormatText("Total Stock: <b>{0}</b>", {std::to_string(finalStock)});
}

void WeeklyRewardManager::ResetRewards() {
    Prefs& prefs = world().GetService<Prefs>();
    prefs.DeleteKey(PREF_DAY);
    prefs.DeleteKey(PREF_DATE);
    prefs.DeleteKey(PREF_CLAIMED);
    prefs.Save();
    // Set before SetupButtons, which then finds no claimed flag, reads it as 0 and enables day 1.
    // Stock already given stays in the catalogue.
    currentDay = 1;
    SetupButtons();
    UpdateInfoText();
    log().Info("🔄 PlayerPrefs Weekly Reward berhasil direset!");
}

void WeeklyRewardManager::ClosePopup() {
    if (rewardPopup) rewardPopup->SetActive(false);
}

CT_COMPONENT(WeeklyRewardManager)

}  // namespace ct
