// Dates and times over the system's time-zone database, with "now" set by the test.
#include <chrono>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/clock.h"
#include "support/TempDir.h"

using namespace ct;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<World> QuietWorld() {
    WorldOptions o;
    o.logToStderr = false;
    return std::make_unique<World>(o);
}

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::FromCivil(y, mo, d, h, mi, s); }

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned. A variable that was not set leaves old_ without a value, and the
        // destructor then removes it instead of setting it.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
        // Makes the C library read TZ again, since changing the environment alone need not reach
        // its local-time functions.
        tzset();
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
        tzset();
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

int CountLogged(const World& w, const std::string& part) {
    int n = 0;
    for (auto& e : w.log.Entries()) n += e.text.find(part) != std::string::npos;
    return n;
}

}  // namespace

TEST(DateTime, TextRoundTripsAndTicksCountFromYearOne) {
    EXPECT_EQ(At(1, 1, 1).ticks, 0);
    // 719162 days lie between 1 January of year 1 and 1 January 1970; times 86400 seconds and
    // 10000000 ticks per second that gives this number.
    EXPECT_EQ(At(1970, 1, 1).ticks, 621355968000000000);
    for (DateTime t : {At(2026, 12, 23), At(2024, 2, 29, 23, 59, 59), At(1, 1, 1), At(9999, 12, 31, 12, 0, 1)}) {
        SCOPED_TRACE(t.ToText());
        auto back = DateTime::Parse(t.ToText());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, t);
    }
    EXPECT_EQ(At(2026, 12, 23).ToText(), "2026-12-23 00:00:00");
    EXPECT_EQ(At(2026, 12, 23, 17, 5, 9).Date(), At(2026, 12, 23));
    EXPECT_EQ(At(2026, 12, 23, 17, 5, 9).Hour(), 17);
    EXPECT_DOUBLE_EQ(At(2026, 12, 24).DaysSince(At(2026, 12, 23)), 1.0);
    EXPECT_DOUBLE_EQ(At(2026, 12, 23, 12).DaysSince(At(2026, 12, 24)), -0.5);
    EXPECT_EQ(At(2026, 12, 31).AddDays(1), At(2027, 1, 1));
}

TEST(DateTime, ParseRefusesEveryOtherForm) {
    // Most of these are one step away from the accepted form: a stray space at either end, a T as
    // separator, a day February does not have, hour 24, minute 60, year 0. Parse must not trim
    // them or roll them over into a valid date.
    for (const char* text : {"", "2026-12-23", "12/23/2026 00:00:00", "2026-12-23T00:00:00", "2026-12-23 00:00:00 ",
                             " 2026-12-23 00:00:00", "2026-02-30 00:00:00", "2026-13-01 00:00:00", "2026-12-23 24:00:00",
                             "2026-12-23 00:60:00", "0000-01-01 00:00:00", "2026-1a-23 00:00:00", "garbage"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateTime::Parse(text));
    }
}

// The US Eastern date turns at 05:00 UTC in winter and at 04:00 UTC in summer, by either name.
TEST(Clock, EasternDateTurnsAtFiveInWinterAndFourInSummer) {
    auto w = QuietWorld();
    Clock& clock = w->GetService<Clock>();
    // The table holds moments just before and at the turn of the date. 05:30 UTC on 1 November is
    // 01:30 there, still summer time. 04:59 UTC on 2 November is 23:59 on the 1st, because the
    // five hours of winter time apply by then; with four it would be 00:59 on the 2nd.
    struct Case {
        DateTime utc;
        DateTime easternDate;
    } cases[] = {
        {At(2026, 1, 15, 4, 59, 59), At(2026, 1, 14)},
        {At(2026, 1, 15, 5, 0, 0), At(2026, 1, 15)},
        {At(2026, 7, 15, 3, 59, 59), At(2026, 7, 14)},
        {At(2026, 7, 15, 4, 0, 0), At(2026, 7, 15)},
        // The night clocks go forward (8 March 2026) and back (1 November 2026).
        {At(2026, 3, 8, 6, 59, 0), At(2026, 3, 8)},
        {At(2026, 11, 1, 5, 30, 0), At(2026, 11, 1)},
        {At(2026, 11, 2, 4, 59, 0), At(2026, 11, 1)},
        {At(2026, 11, 2, 5, 0, 0), At(2026, 11, 2)},
    };
    for (const char* zone : {"Eastern Standard Time", "America/New_York"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.utc.ToText());
            auto eastern = clock.UtcToZone(c.utc, zone);
            ASSERT_TRUE(eastern);
            EXPECT_EQ(eastern->Date(), c.easternDate);
        }
    EXPECT_EQ(clock.UtcToZone(At(2026, 1, 15, 12), "Eastern Standard Time")->Hour(), 7);
    EXPECT_EQ(clock.UtcToZone(At(2026, 7, 15, 12), "Eastern Standard Time")->Hour(), 8);
    EXPECT_EQ(clock.UtcToZone(At(2026, 7, 15, 12), "UTC"), At(2026, 7, 15, 12));
    EXPECT_FALSE(clock.UtcToZone(At(2026, 7, 15, 12), "Atlantis/Capital"));
}

// TZDIR names the database, as for the C library. An empty one knows no zone; a folder holding
// only the New York file gives the same answers as the system database.
TEST(Clock, TzdirChoosesTheDatabase) {
    test::TempDir empty;
    {
        ScopedEnv tzdir("TZDIR", empty.path().string());
        auto w = QuietWorld();
        Clock& clock = w->GetService<Clock>();
        EXPECT_FALSE(clock.UtcToZone(At(2026, 1, 15, 12), "Eastern Standard Time"));
        EXPECT_FALSE(clock.UtcToZone(At(2026, 1, 15, 12), "../../etc/passwd"));
        EXPECT_EQ(CountLogged(*w, "Time zone \"Eastern Standard Time\" is not available"), 1);
        // Asking again fails again but adds no second log entry, so the count stays at 1.
        EXPECT_FALSE(clock.UtcToZone(At(2026, 1, 15, 12), "Eastern Standard Time"));
        EXPECT_EQ(CountLogged(*w, "Time zone \"Eastern Standard Time\" is not available"), 1);
    }
    test::TempDir one;
    fs::create_directories(one.path() / "America");
    // The folder has no file under the Windows name, so the lookups below succeed only if "Eastern
    // Standard Time" is mapped to America/New_York.
    fs::copy_file("/usr/share/zoneinfo/America/New_York", one.path() / "America/New_York");
    ScopedEnv tzdir("TZDIR", one.path().string());
    auto w = QuietWorld();
    Clock& clock = w->GetService<Clock>();
    for (DateTime utc : {At(2026, 1, 15, 4, 59, 59), At(2026, 1, 15, 5), At(2026, 7, 15, 3, 59), At(2026, 7, 15, 4)}) {
        SCOPED_TRACE(utc.ToText());
        auto eastern = clock.UtcToZone(utc, "Eastern Standard Time");
        ASSERT_TRUE(eastern);
        // The result is the same count of ticks shifted by the zone's offset: five hours less in
        // January, four in July. 04:59:59 in January becomes 23:59:59 of the day before.
        EXPECT_EQ(eastern->ticks, utc.ticks - (utc.Month() == 1 ? 5 : 4) * 3600 * DateTime::TICKS_PER_SECOND);
    }
}

TEST(Clock, LocalTimeFollowsTheSystemOrTheChosenZone) {
    auto w = QuietWorld();
    Clock& clock = w->GetService<Clock>();
    // SetNow takes UTC. 20:30 plus nine hours for Tokyo is 05:30 the next day; less five for New
    // York in winter it is 15:30 the same day.
    clock.SetNow(At(2026, 12, 23, 20, 30));
    {
        ScopedEnv tz("TZ", "Asia/Tokyo");
        EXPECT_EQ(clock.Now(), At(2026, 12, 24, 5, 30));
    }
    {
        ScopedEnv tz("TZ", "UTC");
        EXPECT_EQ(clock.Now(), At(2026, 12, 23, 20, 30));
    }
    // A zone chosen on the clock replaces the system's for Now, while UtcNow stays as it was set.
    clock.SetLocalZone("America/New_York");
    EXPECT_EQ(clock.Now(), At(2026, 12, 23, 15, 30));
    EXPECT_EQ(clock.UtcNow(), At(2026, 12, 23, 20, 30));
}

TEST(Clock, RealNowIsTheSystemClock) {
    auto w = QuietWorld();
    // The precise system clock on both sides: time() reads a coarser clock that can still show the
    // last second when the precise one has passed into the next.
    auto seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    int64_t before = seconds();
    DateTime now = w->GetService<Clock>().UtcNow();
    int64_t after = seconds();
    // Ticks since 1970, cut to whole seconds like the two outer readings, so that the three can be
    // compared directly.
    int64_t secs = (now.ticks - At(1970, 1, 1).ticks) / DateTime::TICKS_PER_SECOND;
    EXPECT_GE(secs, before);
    EXPECT_LE(secs, after);
}

TEST(Clock, AnOffsetShiftsNowForTryingDayChanges) {
    // The setting wins over the environment variable: "1" with "5" shifts by 1. Text that is not
    // wholly a finite number, such as "1day" or "inf", logs an error and leaves the offset at 0.
    struct Case {
        const char* setting;
        const char* env;
        double days;
        bool error;
    } cases[] = {
        {"1", nullptr, 1, false},       {"-2.5", nullptr, -2.5, false}, {nullptr, "3", 3, false},
        {"1", "5", 1, false},           {"abc", nullptr, 0, true},      {nullptr, "1day", 0, true},
        {"inf", nullptr, 0, true},      {nullptr, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + " " + (c.env ? c.env : "-"));
        // An optional, because the two branches build the guard differently and it must last for
        // the whole case. Both overwrite the variable, so a value set outside the test cannot leak
        // in.
        std::optional<ScopedEnv> env;
        if (c.env) env.emplace("CT_CLOCK_OFFSET_DAYS", c.env);
        else env.emplace("CT_CLOCK_OFFSET_DAYS", "");
        auto w = QuietWorld();
        if (c.setting) w->settings["clock-offset-days"] = c.setting;
        Clock& clock = w->GetService<Clock>();
        clock.SetNow(At(2026, 12, 23, 12));
        // The offset also applies on top of a now fixed by SetNow: -2.5 days from noon on the 23rd
        // gives midnight at the start of the 21st.
        EXPECT_EQ(clock.UtcNow(), At(2026, 12, 23, 12).AddDays(c.days));
        EXPECT_EQ(clock.offsetDays(), c.days);
        bool logged = false;
        for (auto& e : w->log.Entries()) logged |= e.level == LogLevel::Error;
        EXPECT_EQ(logged, c.error);
        if (c.days != 0) {
            EXPECT_EQ(CountLogged(*w, "Clock shifted by"), 1);
        }
    }
}
