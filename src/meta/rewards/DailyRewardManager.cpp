/*
 * Runs a once-a-day claim whose progress lives in the preferences store. Start loads the progress
 * before it fills the panel, because SetupUI reads the claimed flag that LoadProgress sets; a
 * press of the claim button then goes through OnClaimClicked to SaveProgress. A new day is counted
 * in memory at load and reaches the store only with a claim, so loading again before claiming
 * starts from the same stored day and gives the same result.
 */
#include "meta/rewards/DailyRewardManager.h"

#include <cctype>
#include <limits>

#include "meta/rewards/RewardStock.h"
#include "platform/clock.h"
#include "platform/prefs.h"

namespace ct {

namespace {

// A signed decimal integer with optional surrounding blanks, as a player may type it; none for
// anything else, the empty text and numbers beyond int included.
std::optional<int> ReadWholeNumber(const std::string& text) {
    size_t i = 0, end = text.size();
    while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    bool negative = false;
    // Steps over one sign. A sign with nothing after it leaves i at end and is refused on the next
    // line.
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return std::nullopt;
    int64_t v = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
        // Checked at every digit so that a long text cannot overflow v. The bound is one above the
        // largest int because the sign is applied later: "-2147483648" must get through, while the
        // same digits without a minus fail the final range check.
        if (v > int64_t(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

void DailyRewardManager::Describe(Schema<DailyRewardManager>& s) {
    s.Header("Referensi").Field("bombUIManager", &DailyRewardManager::bombUIManager);
    s.Field("bombDropdown", &DailyRewardManager::bombDropdown);
    s.Field("addAmountField", &DailyRewardManager::addAmountField);
    s.Field("claimButton", &DailyRewardManager::claimButton);
    s.Field("infoText", &DailyRewardManager::infoText);
    s.Private("currentDay", &DailyRewardManager::currentDay);
    s.Operation("LoadProgress", &DailyRewardManager::LoadProgress);
    s.Operation("SetupUI", &DailyRewardManager::SetupUI);
    s.Operation("UpdateInfoText", &DailyRewardManager::UpdateInfoText);
    s.Operation("OnClaimClicked", &DailyRewardManager::OnClaimClicked);
    s.Operation("SaveProgress", &DailyRewardManager::SaveProgress);
}

void DailyRewardManager::Start() {
    LoadProgress();
    SetupUI();
    if (claimButton) {
        Ref<DailyRewardManager> self(this);
        // Clears earlier listeners so that one press makes one claim, even if Start runs again.
        claimButton->onClick.RemoveAllListeners();
        claimButton->onClick.AddListener([self] { if (self) self->OnClaimClicked(); });
    }
}

void DailyRewardManager::LoadProgress() {
    Prefs& prefs = world().GetService<Prefs>();
    claimedToday_ = false;
    currentDay = prefs.GetInt(PREF_DAY, 1);
    std::string saved = prefs.GetString(PREF_DATE, "");
    DateTime today = world().GetService<Clock>().Now().Date();
    auto last = DateTime::Parse(saved);
    // With no readable date, as before the first claim, the stored or default day stays and can be
    // claimed.
    if (!last) return;
    if (today.DaysSince(*last) >= 1.0) {
        // However many days were missed, the next day is one after the last claimed day.
        currentDay += 1;
        // After a claim on day 7, the next date gives 8, which wraps to 1.
        if (currentDay > totalDays) currentDay = 1;
        return;
    }
    // Reached for the same date, and also when the saved date lies after today, since the
    // difference is then below 1.
    claimedToday_ = true;
    if (claimButton) claimButton->interactable = false;
    if (infoText) infoText->text = FormatText("✅ Kamu sudah klaim reward hari ke-{0} hari ini!", {std::to_string(currentDay)});
}

void DailyRewardManager::SetupUI() {
    if (bombDropdown) {
        // Emptied first, so that a repeated call does not list the bombs twice.
        bombDropdown->ClearOptions();
        if (bombUIManager) {
            std::vector<std::string> names;
            for (const BombData& b : bombUIManager->bombs) names.push_back(b.bombName);
            bombDropdown->AddOptions(names);
        }
        bombDropdown->RefreshShownValue();
    }
    // Skipped after a claim, because UpdateInfoText would replace the message from LoadProgress
    // and enable the button again.
    if (!claimedToday_) UpdateInfoText();
}

void DailyRewardManager::UpdateInfoText() {
    if (infoText)
        infoText->text = FormatText("🎁 Hari ke-{0} dari {1}\nKlik Claim untuk dapat reward!",
                                {std::to_string(currentDay), std::to_string(totalDays)});
    if (claimButton) claimButton->interactable = true;
}

void DailyRewardManager::OnClaimClicked() {
    if (!bombUIManager) return;
    int index = bombDropdown ? bombDropdown->value() : 0;
    // A missing field or unreadable text counts as 1, but a typed 0 or negative number is used as
    // it is.
    int amount = ReadWholeNumber(addAmountField ? addAmountField->text : std::string()).value_or(1);
    // Also covers an empty catalogue. Returning here leaves the stock, the button and the store
    // untouched.
    if (index < 0 || index >= static_cast<int>(bombUIManager->bombs.size())) return;
    AddRewardStock(*bombUIManager, static_cast<size_t>(index), amount);
    if (infoText)
        infoText->text = FormatText("✅ Klaim hari ke-{0} berhasil!\n{1} +{2} stok.",
                                {std::to_string(currentDay), bombUIManager->bombs[static_cast<size_t>(index)].bombName,
                                 std::to_string(amount)});
    if (claimButton) claimButton->interactable = false;
    SaveProgress();
}

void DailyRewardManager::SaveProgress() {
    Prefs& prefs = world().GetService<Prefs>();
    // Day and date belong together: day 3 stored with its claim date makes a load on a later date
    // show day 4.
    prefs.SetInt(PREF_DAY, currentDay);
    prefs.SetString(PREF_DATE, world().GetService<Clock>().Now().Date().ToText());
    prefs.Save();
}

CT_COMPONENT(DailyRewardManager)

}  // namespace ct
