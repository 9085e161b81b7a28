// Dates and times: the current local and UTC time, time-zone conversion, the date text the game
// stores, ticks.
//
//   Clock& clock = world().GetService<Clock>();
//   DateTime today = clock.Now().Date();                        // local midnight
//   auto us = clock.UtcToZone(clock.UtcNow(), "Eastern Standard Time");
//   prefs.SetString(key, today.ToText());                       // "2026-12-23 00:00:00"
//
// Contract:
// - A DateTime is a wall-clock reading with no zone attached; which zone it belongs to is the
//   caller's knowledge. Differences are plain arithmetic on the readings.
// - Zones are named by the system's ids ("America/New_York") or by the Windows ids the game uses
//   ("Eastern Standard Time"). They come from the system's time-zone database (Howard Hinnant's
//   date/tz over /usr/share/zoneinfo, or the folder named by TZDIR, as for the C library). A zone
//   that is unknown or cannot be read gives none: the caller decides what to fall back on.
// - Local time is the C library's (TZ, else /etc/localtime) unless SetLocalZone names one.
// - "Now" is the system clock shifted by the "clock-offset-days" setting (the program's
//   --clock-offset-days) or the CT_CLOCK_OFFSET_DAYS environment variable, for trying day changes
//   by hand; tests fix it with SetNow. The shift is logged when the clock is first used.
// - Frame thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core.h"

namespace ct {

struct DateTime {
    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr int64_t TICKS_PER_DAY = TICKS_PER_SECOND * 86400;

    // 100-nanosecond intervals since 0001-01-01 00:00:00.
    int64_t ticks = 0;

    // A proleptic Gregorian date and time; out-of-range fields are not checked here (Parse checks).
    static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    // Midnight of the same day.
    DateTime Date() const { return {ticks - Mod(ticks, TICKS_PER_DAY)}; }
    DateTime AddDays(double days) const { return {ticks + static_cast<int64_t>(days * TICKS_PER_DAY)}; }
    // (this − earlier) in days, fractions included; negative when `earlier` is later.
    double DaysSince(DateTime earlier) const { return static_cast<double>(ticks - earlier.ticks) / TICKS_PER_DAY; }

    // The one date text the game stores: "YYYY-MM-DD HH:MM:SS" (whole seconds).
    std::string ToText() const;
    // Reads exactly what ToText writes; none for anything else (other forms, impossible dates).
    static std::optional<DateTime> Parse(std::string_view text);

    auto operator<=>(const DateTime&) const = default;

private:
    static int64_t Mod(int64_t a, int64_t b) { return ((a % b) + b) % b; }
};

class Clock : public Service {
public:
    static std::unique_ptr<Clock> CreateService(World& w);
    Clock(World& w, double offsetDays);
    ~Clock() override;

    DateTime UtcNow() const;
    DateTime Now() const;
    // The wall time in `zoneId` at the UTC instant `utc`; none when the zone is not available.
    std::optional<DateTime> UtcToZone(DateTime utc, const std::string& zoneId) const;

    // Tests: "now" stands at this UTC reading until set again (the offset still applies).
    void SetNow(DateTime utc) { fixedUtc_ = utc; }
    // Local time in this zone from now on; empty goes back to the C library's local time.
    void SetLocalZone(std::string zoneId) { localZone_ = std::move(zoneId); }
    double offsetDays() const { return offsetDays_; }

private:
    struct Zones;
    World& world_;
    double offsetDays_ = 0;
    std::optional<DateTime> fixedUtc_;
    std::string localZone_;
    std::unique_ptr<Zones> zones_;
};

}  // namespace ct
