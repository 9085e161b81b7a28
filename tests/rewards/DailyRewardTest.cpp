// The once-a-day claim panel over real preference files, on the local date the test sets.
#include <algorithm>
#include <cstdint>

#include "RewardsFixture.h"

using namespace ct;
using namespace ct::test;

namespace {

// Each test starts the game at a chosen instant through the fixture's Start, works the daily panel
// as a player would, and checks button, text, stock and saved preferences. Sessions within one
// scenario share a data folder, so a later start sees what an earlier claim saved; wiping the
// folder begins a new scenario. This instant is noon, which leaves room to move within the date:
// 0.45 days later is 22:48 on the 23rd, 0.5 days later is midnight and already the 24th.
const DateTime D = At(2026, 12, 23, 12);

// The exact text of an open panel: day N of 7, click Claim to get the reward. The checks compare
// whole strings, so any change of wording in the panel has to be made here too.
std::string OpenText(int day) { return "🎁 Hari ke-" + std::to_string(day) + " dari 7\nKlik Claim untuk dapat reward!"; }
std::string ClosedText(int day) { return "✅ Kamu sudah klaim reward hari ke-" + std::to_string(day) + " hari ini!"; }

}  // namespace

TEST_F(RewardsTest, DailyPanelOpensOncePerLocalDate) {
    // One start of the game: the instant, whether Claim can be pressed, and the day number the
    // text must show. A row that leaves out claim only looks at the panel.
    struct Visit {
        DateTime utc;
        bool open;
        int day;
        bool claim = false;
    };
    struct Case {
        const char* name;
        std::vector<Visit> visits;
    } cases[] = {
        {"first run", {{D, true, 1}}},
        {"claimed, then the same date", {{D, true, 1, true}, {D.AddDays(0.45), false, 1}}},
        {"the next date opens day 2", {{D, true, 1, true}, {D.AddDays(0.5), true, 2}}},
        {"three missed days still open day 2", {{D, true, 1, true}, {D.AddDays(4), true, 2}}},
        {"unclaimed days do not move it on", {{D, true, 1, true}, {D.AddDays(1), true, 2}, {D.AddDays(2), true, 2}}},
        {"a clock set back keeps it closed", {{D, true, 1, true}, {D.AddDays(-3), false, 1}}},
        {"day 7 is followed by day 1",
         {{D, true, 1, true}, {D.AddDays(1), true, 2, true}, {D.AddDays(2), true, 3, true}, {D.AddDays(3), true, 4, true},
          {D.AddDays(4), true, 5, true}, {D.AddDays(5), true, 6, true}, {D.AddDays(6), true, 7, true}, {D.AddDays(7), true, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row begins as a first run. The wipe is outside the inner loop because the visits of
        // a row build on each other's saved claims.
        std::filesystem::remove_all(data.path());
        for (size_t v = 0; v < c.visits.size(); ++v) {
            const Visit& visit = c.visits[v];
            SCOPED_TRACE("start " + std::to_string(v + 1) + " at " + visit.utc.ToText());
            // The session ends with each pass of the loop, so the next visit knows only what
            // reached the files.
            Session s = Start(visit.utc);
            EXPECT_EQ(s.claim->IsInteractable(), visit.open);
            EXPECT_EQ(s.dailyInfo->text, visit.open ? OpenText(visit.day) : ClosedText(visit.day));
            if (visit.claim) {
                s.claim->Press();
                EXPECT_FALSE(s.claim->IsInteractable());
                // Read while the session is still running, so the claim must be saved at the press
                // and not at quitting.
                auto w = Reader();
                EXPECT_EQ(w->GetService<Prefs>().GetInt(DailyRewardManager::PREF_DAY), visit.day);
                // The date is stored as midnight of the claim's day; local time is UTC here, so a
                // claim at D stores "2026-12-23 00:00:00".
                EXPECT_EQ(w->GetService<Prefs>().GetString(DailyRewardManager::PREF_DATE), visit.utc.Date().ToText());
            }
        }
    }
}

TEST_F(RewardsTest, DailyClaimAddsTheTypedAmountToTheChosenBomb) {
    // What is typed and the amount it must count as. Whole numbers may carry a sign and
    // surrounding spaces; empty text, other text, fractions and numbers too big for 32 bits count
    // as 1. The lowest int is written as a subtraction because 2147483648 alone does not fit an
    // int.
    struct Case {
        const char* typed;
        int option;
        int amount;
    } cases[] = {
        {"", 0, 1},      {"4", 0, 4},           {"-2", 0, -2},  {" 7 ", 2, 7},         {"+3", 1, 3}, {"0", 0, 0},
        {"abc", 0, 1},   {"1.5", 0, 1},          {"-", 0, 1},    {"99999999999", 0, 1}, {"2147483647", 2, 2147483647},
        {"-2147483648", 1, -2147483647 - 1},
    };
    const char* names[] = {"Missile", "Nuke", "Laser"};
    // The stocks Start gives the three bombs, in dropdown order; a change there has to be repeated
    // here.
    const int authored[] = {5, 0, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\" for option " + std::to_string(c.option));
        // Without the wipe the claim of the previous row would keep the panel closed, as each row
        // starts on the same date.
        std::filesystem::remove_all(data.path());
        Session s = Start(D);
        ASSERT_EQ(s.dropdown->options.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.dropdown->options[static_cast<size_t>(i)].text, names[i]);
        s.dropdown->SetValue(c.option);
        s.amount->SetText(c.typed);
        s.claim->Press();
        // The sum is taken in 64 bits and then limited to the int range: Laser's 2 + 2147483647 =
        // 2147483649 becomes 2147483647.
        int64_t expected = int64_t(authored[c.option]) + c.amount;
        expected = std::clamp<int64_t>(expected, INT32_MIN, INT32_MAX);
        EXPECT_EQ(s.Stock(names[c.option]), expected);
        EXPECT_EQ(s.CountText(names[c.option]), std::to_string(expected));
        // Only the active bomb (Missile) shows on the main count.
        EXPECT_EQ(s.catalogue->mainCountText->text, c.option == 0 ? std::to_string(expected) : "5");
        EXPECT_EQ(s.dailyInfo->text,
                  "✅ Klaim hari ke-1 berhasil!\n" + std::string(names[c.option]) + " +" + std::to_string(c.amount) + " stok.");
    }
}

// The panel follows the device's local date, not the Eastern one of the calendar.
TEST_F(RewardsTest, DailyPanelUsesTheLocalDate) {
    // Jakarta is 7 hours ahead of UTC: its 24th begins at 17:00 UTC on the 23rd.
    {
        // 16:00 UTC is 23:00 in Jakarta, so the claim still belongs to the 23rd.
        Session s = Start(At(2026, 12, 23, 16), "Asia/Jakarta");
        s.claim->Press();
        EXPECT_EQ(Reader()->GetService<Prefs>().GetString(DailyRewardManager::PREF_DATE), "2026-12-23 00:00:00");
    }
    // One second before local midnight the claim of the 23rd still holds; the next line starts at
    // midnight itself.
    EXPECT_FALSE(Start(At(2026, 12, 23, 16, 59, 59), "Asia/Jakarta").claim->IsInteractable());
    EXPECT_TRUE(Start(At(2026, 12, 23, 17), "Asia/Jakarta").claim->IsInteractable());
}

TEST_F(RewardsTest, DailySetUpWritesNothingAndNeedsACatalogueToClaim) {
    {
        Session s = Start(D, "UTC", false);
        EXPECT_TRUE(s.dropdown->options.empty());
        s.claim->Press();
        // A press without a catalogue must not use up the day's claim.
        EXPECT_TRUE(s.claim->IsInteractable());
        for (auto& e : s.world->log.Entries()) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
    }
    // The session has ended by now, so this also covers anything that quitting might have saved.
    auto w = Reader();
    EXPECT_FALSE(w->GetService<Prefs>().HasKey(DailyRewardManager::PREF_DAY));
    EXPECT_FALSE(w->GetService<Prefs>().HasKey(DailyRewardManager::PREF_DATE));
}
