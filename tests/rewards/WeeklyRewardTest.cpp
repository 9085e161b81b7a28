// The seven-day calendar over real preference files, with "now" set by the test.
#include <cstdlib>

#include "RewardsFixture.h"

using namespace ct;
using namespace ct::test;

namespace {

// Noon UTC on 23 December 2026 is 07:00 the same day in New York.
const DateTime D = At(2026, 12, 23, 12);

// One start of the game and what it must show. The open days and the day number are checked
// straight after the start, and only then is a button pressed, so the effect of a press on the
// calendar is seen in the next visit.
struct Visit {
    DateTime utc;
    std::vector<int> open;  // the days whose button can be pressed after the start
    int day;
    int press = 0;          // then press this day's button (0: none)
};

// Preferences written before the first visit of a row, for states that would take many claims to
// reach. The date is kept as text so that a row can also store something that is no date.
struct Stored {
    int day;
    int claimed;
    std::string lastDate;
};

}  // namespace

// A start moves the calendar on by one day only if the stored day was claimed and the Eastern date
// is later than the stored one. So nine days away still lead from day 1 to day 2, and an unclaimed
// day 5 stays open. Otherwise the day number is kept, and a claimed day stays closed.
TEST_F(RewardsTest, WeeklyCalendarMovesOneDayPerClaimedEasternDate) {
    struct Case {
        const char* name;
        // Left empty, the row begins with no saved preferences at all, as on a first run.
        std::optional<Stored> stored;
        // All visits of a row share the data folder. In the winter row, 04:59:59 UTC on the 15th
        // is 23:59:59 on the 14th in New York and the claim still holds; one second later day 2
        // opens. Summer time moves that instant to 04:00 UTC.
        std::vector<Visit> visits;
    } cases[] = {
        {"first run", {}, {{D, {1}, 1}}},
        {"claimed, then the same Eastern date", {}, {{D, {1}, 1, 1}, {D.AddDays(0.4), {}, 1}}},
        {"the next date opens the next day", {}, {{D, {1}, 1, 1}, {D.AddDays(1), {2}, 2}}},
        {"starting twice on a later date before claiming skips nothing",
         {},
         {{D, {1}, 1, 1}, {D.AddDays(1), {2}, 2}, {D.AddDays(1.1), {2}, 2}, {D.AddDays(3), {2}, 2},
          {D.AddDays(3), {2}, 2, 2}, {D.AddDays(4), {3}, 3}}},
        {"missed days move one day only", {}, {{D, {1}, 1, 1}, {D.AddDays(9), {2}, 2}}},
        {"day 7 is followed by day 1", Stored{7, 1, "2026-12-22 00:00:00"}, {{D, {1}, 1}}},
        {"a stored day above 7 becomes 1", Stored{9, 1, "2026-12-22 00:00:00"}, {{D, {1}, 1}}},
        {"a clock set back never advances", Stored{3, 1, "2026-12-25 00:00:00"}, {{D, {}, 3}}},
        {"an unreadable last date counts as none", Stored{3, 1, "yesterday"}, {{D, {}, 3}}},
        {"an unclaimed day stays open on any later date", Stored{5, 0, "2026-12-20 00:00:00"}, {{D, {5}, 5}}},
        {"in winter the day turns at 05:00 UTC",
         {},
         {{At(2026, 1, 14, 12), {1}, 1, 1}, {At(2026, 1, 15, 4, 59, 59), {}, 1}, {At(2026, 1, 15, 5), {2}, 2}}},
        {"in summer the day turns at 04:00 UTC",
         {},
         {{At(2026, 7, 14, 12), {1}, 1, 1}, {At(2026, 7, 15, 3, 59, 59), {}, 1}, {At(2026, 7, 15, 4), {2}, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row saved, before this row's own preferences are written.
        std::filesystem::remove_all(data.path());
        if (c.stored) {
            // The state is written through a World of its own, which is gone before the first
            // start reads the files.
            auto w = Reader();
            Prefs& p = w->GetService<Prefs>();
            p.SetInt(WeeklyRewardManager::PREF_DAY, c.stored->day);
            p.SetInt(WeeklyRewardManager::PREF_CLAIMED, c.stored->claimed);
            p.SetString(WeeklyRewardManager::PREF_DATE, c.stored->lastDate);
            // Nothing after this would be worth checking if the save failed: the row would run as
            // a first start.
            ASSERT_TRUE(p.Save());
        }
        for (size_t v = 0; v < c.visits.size(); ++v) {
            const Visit& visit = c.visits[v];
            SCOPED_TRACE("start " + std::to_string(v + 1) + " at " + visit.utc.ToText() + " UTC");
            Session s = Start(visit.utc);
            EXPECT_EQ(s.OpenDays(), visit.open);
            EXPECT_EQ(s.weekly->day(), visit.day);
            // The same text is expected on closed days too, so only the buttons tell whether the
            // day can be claimed.
            EXPECT_EQ(s.weeklyInfo->text, "🎁 Day " + std::to_string(visit.day) + " from 7.\nReady To Claim!");
            // Every start writes the day down.
            EXPECT_EQ(Reader()->GetService<Prefs>().GetInt(WeeklyRewardManager::PREF_DAY), visit.day);
            if (visit.press) {
                // press counts days from 1 and the list from 0.
                s.days[static_cast<size_t>(visit.press - 1)]->Press();
                // A claim closes its own day and must not open the next one before the date
                // changes.
                EXPECT_EQ(s.OpenDays(), std::vector<int>{});
            }
        }
    }
}

TEST_F(RewardsTest, WeeklyClaimGrantsStockShowsThePopupAndIsKept) {
    Session s = Start(D);
    EXPECT_FALSE(s.popup->activeSelf());
    // Pressing a closed day does nothing: the buttons are the guard.
    s.days[1]->Press();
    EXPECT_EQ(s.Stock("Nuke"), 0);

    s.days[0]->Press();
    // The authored 5 plus the day's 2.
    EXPECT_EQ(s.Stock("Missile"), 7);
    EXPECT_EQ(s.CountText("Missile"), "7");
    EXPECT_EQ(s.catalogue->mainCountText->text, "7");  // Missile is the active bomb
    EXPECT_EQ(s.weeklyInfo->text, "✅ Day 1: Missile +2 stock!");
    EXPECT_TRUE(s.world->log.Contains("🎁 Reward Day-1: Missile +2", LogLevel::Info));
    EXPECT_TRUE(s.popup->activeSelf());
    // The total in the popup is the stock after the reward was added, 5 + 2 = 7.
    EXPECT_EQ(s.popupText->text,
              "<size=45><b>🎁 Reward Claimed!</b></size>\n\nBomb: <b>Missile</b>\nReward: <color=#4FFF4F>+2 Stock</color>\n"
              "Total Stock: <b>7</b>");
    EXPECT_EQ(s.OpenDays(), std::vector<int>{});
    // A second press on the claimed day must not add another 2.
    s.days[0]->Press();
    EXPECT_EQ(s.Stock("Missile"), 7);
    s.closePopup->Press();
    EXPECT_FALSE(s.popup->activeSelf());

    // The session is still running, so these values were saved by the claim itself.
    auto w = Reader();
    Prefs& p = w->GetService<Prefs>();
    EXPECT_EQ(p.GetInt(WeeklyRewardManager::PREF_DAY), 1);
    EXPECT_EQ(p.GetInt(WeeklyRewardManager::PREF_CLAIMED), 1);
    EXPECT_EQ(p.GetString(WeeklyRewardManager::PREF_DATE), "2026-12-23 00:00:00");
    // Stock is the scene's: a new start has the authored stock again.
    EXPECT_EQ(Start(D).Stock("Missile"), 5);
}

// A day naming a bomb at stock 0 that is not the active one: its count shows the new stock, the
// main count and the entry's own button are left alone.
TEST_F(RewardsTest, WeeklyRewardForAnEmptyBombLeavesItsButtonAlone) {
    {
        // Claiming day 1 is what lets the next date open day 2, the Nuke entry of the calendar.
        Session s = Start(D);
        s.days[0]->Press();
    }
    Session s = Start(D.AddDays(1));
    ASSERT_EQ(s.OpenDays(), std::vector<int>{2});
    // Switched off after the set-up and before the claim, so a claim that touched the button would
    // be noticed.
    s.catalogue->bombs[1].button->interactable = false;
    s.days[1]->Press();
    EXPECT_EQ(s.Stock("Nuke"), 3);
    EXPECT_EQ(s.CountText("Nuke"), "3");
    // Back at the authored 5: the 2 added on the day before were not saved.
    EXPECT_EQ(s.catalogue->mainCountText->text, "5");
    EXPECT_FALSE(s.catalogue->bombs[1].button->interactable);
    EXPECT_TRUE(s.popupText->text.ends_with("\nTotal Stock: <b>3</b>")) << s.popupText->text;
}

TEST_F(RewardsTest, WeeklyDayNamingNoBombWarnsAndStaysClaimable) {
    {
        auto w = Reader();
        Prefs& p = w->GetService<Prefs>();
        // Starts directly on day 4, the entry whose bomb is not in the catalogue, without claiming
        // three days first.
        p.SetInt(WeeklyRewardManager::PREF_DAY, 4);
        p.SetInt(WeeklyRewardManager::PREF_CLAIMED, 0);
        p.SetString(WeeklyRewardManager::PREF_DATE, "2026-12-20 00:00:00");
        ASSERT_TRUE(p.Save());
    }
    Session s = Start(D);
    ASSERT_EQ(s.OpenDays(), std::vector<int>{4});
    s.days[3]->Press();
    EXPECT_TRUE(s.world->log.Contains("⚠️ Bomb 'Ghost' tidak ditemukan!", LogLevel::Warning));
    // The day must stay open when the bomb is not found, so the reward is not lost.
    EXPECT_EQ(s.OpenDays(), std::vector<int>{4});
    EXPECT_FALSE(s.popup->activeSelf());
    EXPECT_EQ(s.weeklyInfo->text, "🎁 Day 4 from 7.\nReady To Claim!");
    auto w = Reader();
    // Neither the claimed mark nor the date may change, otherwise the next start would treat day 4
    // as done.
    EXPECT_EQ(w->GetService<Prefs>().GetInt(WeeklyRewardManager::PREF_CLAIMED), 0);
    EXPECT_EQ(w->GetService<Prefs>().GetString(WeeklyRewardManager::PREF_DATE), "2026-12-20 00:00:00");
}

TEST_F(RewardsTest, WeeklyResetReopensDayOneAndForgetsTheDate) {
    Session s = Start(D);
    s.days[0]->Press();
    // Takes effect in the running session: day 1 can be pressed again without a new start.
    s.reset->Press();
    EXPECT_EQ(s.OpenDays(), std::vector<int>{1});
    EXPECT_EQ(s.weekly->day(), 1);
    EXPECT_EQ(s.weeklyInfo->text, "🎁 Day 1 from 7.\nReady To Claim!");
    EXPECT_TRUE(s.world->log.Contains("🔄 PlayerPrefs Weekly Reward berhasil direset!", LogLevel::Info));
    {
        auto w = Reader();
        Prefs& p = w->GetService<Prefs>();
        // The reset removes the keys instead of storing zeros, so the store looks as it did before
        // the first start.
        EXPECT_FALSE(p.HasKey(WeeklyRewardManager::PREF_DAY));
        EXPECT_FALSE(p.HasKey(WeeklyRewardManager::PREF_DATE));
        EXPECT_FALSE(p.HasKey(WeeklyRewardManager::PREF_CLAIMED));
    }
    // 0.3 days after noon is 19:12 UTC, still the 23rd in New York, so without the reset this
    // second claim would be refused.
    s.clock().SetNow(D.AddDays(0.3));
    s.days[0]->Press();
    // Two claims of 2 on the authored 5.
    EXPECT_EQ(s.Stock("Missile"), 9);
    EXPECT_EQ(Reader()->GetService<Prefs>().GetString(WeeklyRewardManager::PREF_DATE), "2026-12-23 00:00:00");
}

// Where the zone database knows no "Eastern Standard Time", the calendar's day turns at midnight UTC.
TEST_F(RewardsTest, WeeklyFallsBackToTheUtcDateWithoutTheZone) {
    TempDir emptyZones;
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    std::string saved = std::getenv("TZDIR") ? std::getenv("TZDIR") : "";
    // TZDIR names the folder searched for time zone files; an empty one means no zone can be
    // found. The variable belongs to the whole process, so it is put back below for later tests.
    setenv("TZDIR", emptyZones.path().string().c_str(), 1);
    {
        Session s = Start(At(2026, 1, 14, 12));
        s.days[0]->Press();
        EXPECT_EQ(Reader()->GetService<Prefs>().GetString(WeeklyRewardManager::PREF_DATE), "2026-01-14 00:00:00");
    }
    // The checks up to the restore are EXPECTs, which do not leave the test, so a failure here
    // still lets TZDIR be put back.
    EXPECT_EQ(Start(At(2026, 1, 14, 23, 59, 59)).OpenDays(), std::vector<int>{});
    // Midnight UTC opens day 2, five hours before the Eastern date would change.
    EXPECT_EQ(Start(At(2026, 1, 15, 0, 0, 0)).OpenDays(), std::vector<int>{2});
    if (saved.empty()) unsetenv("TZDIR");
    else setenv("TZDIR", saved.c_str(), 1);
    // With the zone, 00:00 UTC on the 15th was still the 14th in New York.
    std::filesystem::remove_all(data.path());
    // The temporary session lives until the end of the statement, so its button is still valid
    // when pressed.
    Start(At(2026, 1, 14, 12)).days[0]->Press();
    // 19:00 on the 14th in New York, the date already claimed, so no day is open.
    EXPECT_EQ(Start(At(2026, 1, 15, 0, 0, 0)).OpenDays(), std::vector<int>{});
}

TEST_F(RewardsTest, WeeklyWithoutCatalogueReportsAnError) {
    Session s = Start(D, "UTC", false);
    s.days[0]->Press();
    EXPECT_TRUE(s.world->log.Contains("❌ BombUIManager belum di-assign!", LogLevel::Error));
    // The failed claim leaves day 1 open and, as checked next, stores no claim date.
    EXPECT_EQ(s.OpenDays(), std::vector<int>{1});
    EXPECT_FALSE(Reader()->GetService<Prefs>().HasKey(WeeklyRewardManager::PREF_DATE));
}
