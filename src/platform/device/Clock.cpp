#include "../clock.h"

#include <date/date.h>
#include <date/tz.h>

// ptz.h names hh_mm_ss unqualified under both `using namespace date` and `using namespace
// std::chrono`, which C++20 makes ambiguous; it is pointed at date's own for that header only.
namespace date {
template <class Duration>
using ptz_hh_mm_ss = hh_mm_ss<Duration>;
}
#define hh_mm_ss ptz_hh_mm_ss
#include <date/ptz.h>
#undef hh_mm_ss

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace ct {

namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, DateTime::TICKS_PER_SECOND>>;
// Days from 0001-01-01 to 1970-01-01, the epoch of the system clock.
constexpr int64_t UNIX_EPOCH_DAYS = 719162;
constexpr int64_t UNIX_EPOCH_TICKS = UNIX_EPOCH_DAYS * DateTime::TICKS_PER_DAY;
constexpr const char* SYSTEM_ZONE_FOLDER = "/usr/share/zoneinfo";

date::year_month_day CivilDate(int64_t ticks) {
    int64_t day = (ticks - (((ticks % DateTime::TICKS_PER_DAY) + DateTime::TICKS_PER_DAY) % DateTime::TICKS_PER_DAY)) /
                  DateTime::TICKS_PER_DAY;
    return date::year_month_day{date::sys_days{date::days{day - UNIX_EPOCH_DAYS}}};
}

int64_t TicksOfDay(int64_t ticks) { return ((ticks % DateTime::TICKS_PER_DAY) + DateTime::TICKS_PER_DAY) % DateTime::TICKS_PER_DAY; }

date::sys_time<Ticks> ToSys(DateTime t) { return date::sys_time<Ticks>{Ticks{t.ticks - UNIX_EPOCH_TICKS}}; }

// The Windows names of the zones the game asks for, as the system database calls them.
std::string SystemZoneId(const std::string& id) {
    static const std::map<std::string, std::string> WINDOWS = {
        {"Eastern Standard Time", "America/New_York"},
        {"Coordinated Universal Time", "Etc/UTC"},
    };
    auto it = WINDOWS.find(id);
    return it == WINDOWS.end() ? id : it->second;
}

// The rules a TZif file (version 2 or later) states for times after its last transition, as the
// POSIX TZ string on its last line ("EST5EDT,M3.2.0,M11.1.0").
std::optional<std::string> PosixRuleOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    if (data.size() < 6 || data.compare(0, 4, "TZif") != 0 || data[4] < '2' || data.back() != '\n') return std::nullopt;
    size_t start = data.rfind('\n', data.size() - 2);
    if (start == std::string::npos) return std::nullopt;
    std::string rule = data.substr(start + 1, data.size() - start - 2);
    if (rule.empty()) return std::nullopt;
    return rule;
}

}  // namespace

// ---- DateTime --------------------------------------------------------------------------------

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
    date::sys_days d = date::year{year} / date::month{static_cast<unsigned>(month)} / date::day{static_cast<unsigned>(day)};
    int64_t days = d.time_since_epoch().count() + UNIX_EPOCH_DAYS;
    return {days * TICKS_PER_DAY + (int64_t(hour) * 3600 + int64_t(minute) * 60 + second) * TICKS_PER_SECOND};
}

int DateTime::Year() const { return static_cast<int>(CivilDate(ticks).year()); }
int DateTime::Month() const { return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).month())); }
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).day())); }
int DateTime::Hour() const { return static_cast<int>(TicksOfDay(ticks) / (3600 * TICKS_PER_SECOND)); }
int DateTime::Minute() const { return static_cast<int>(TicksOfDay(ticks) / (60 * TICKS_PER_SECOND) % 60); }
int DateTime::Second() const { return static_cast<int>(TicksOfDay(ticks) / TICKS_PER_SECOND % 60); }

std::string DateTime::ToText() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", Year(), Month(), Day(), Hour(), Minute(), Second());
    return buf;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    // "YYYY-MM-DD HH:MM:SS", every digit where it belongs and nothing else.
    static constexpr std::string_view SHAPE = "dddd-dd-dd dd:dd:dd";
    if (text.size() != SHAPE.size()) return std::nullopt;
    for (size_t i = 0; i < SHAPE.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (SHAPE[i] == 'd' ? !digit : text[i] != SHAPE[i]) return std::nullopt;
    }
    auto num = [&](size_t at, size_t len) {
        int v = 0;
        for (size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    date::year_month_day ymd{date::year{y}, date::month{static_cast<unsigned>(mo)}, date::day{static_cast<unsigned>(d)}};
    if (y < 1 || !ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return FromCivil(y, mo, d, h, mi, s);
}

// ---- Clock -----------------------------------------------------------------------------------

struct Clock::Zones {
    // Empty: the system database as date/tz reads it (with the zones' whole history). Otherwise
    // the TZDIR folder, whose files give their current rules.
    std::string folder;
    std::map<std::string, std::unique_ptr<Posix::time_zone>> posix;
    std::set<std::string> reported;
};

std::unique_ptr<Clock> Clock::CreateService(World& w) {
    std::string text = w.Setting("clock-offset-days");
    std::string origin = "--clock-offset-days";
    if (text.empty())
        if (const char* env = std::getenv("CT_CLOCK_OFFSET_DAYS")) text = env, origin = "CT_CLOCK_OFFSET_DAYS";
    double offset = 0;
    if (!text.empty()) {
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(text.c_str(), &end);
        if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v) || std::abs(v) > 3650000)
            w.log.Error(origin + ": \"" + text + "\" is not a number of days; the clock is not shifted");
        else
            offset = v;
    }
    return std::make_unique<Clock>(w, offset);
}

Clock::Clock(World& w, double offsetDays) : world_(w), offsetDays_(offsetDays), zones_(std::make_unique<Zones>()) {
    if (const char* dir = std::getenv("TZDIR"); dir && dir[0]) {
        std::error_code ec;
        auto given = std::filesystem::weakly_canonical(dir, ec);
        auto system = std::filesystem::weakly_canonical(SYSTEM_ZONE_FOLDER, ec);
        if (given != system) zones_->folder = dir;
    }
    if (offsetDays_ != 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", offsetDays_);
        world_.log.Info(std::string("Clock shifted by ") + buf + " days for testing");
    }
}

Clock::~Clock() = default;

DateTime Clock::UtcNow() const {
    DateTime base;
    if (fixedUtc_) base = *fixedUtc_;
    else
        base.ticks = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count() +
                     UNIX_EPOCH_TICKS;
    return base.AddDays(offsetDays_);
}

DateTime Clock::Now() const {
    DateTime utc = UtcNow();
    if (!localZone_.empty()) return UtcToZone(utc, localZone_).value_or(utc);
    std::time_t secs = static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(ToSys(utc)).time_since_epoch().count());
    std::tm tm{};
    if (!localtime_r(&secs, &tm)) return utc;
    return {utc.ticks + static_cast<int64_t>(tm.tm_gmtoff) * DateTime::TICKS_PER_SECOND};
}

std::optional<DateTime> Clock::UtcToZone(DateTime utc, const std::string& zoneId) const {
    std::string id = SystemZoneId(zoneId);
    if (id == "UTC" || id == "Etc/UTC") return utc;
    std::string why;
    try {
        if (zones_->folder.empty()) {
            auto local = date::locate_zone(id)->to_local(ToSys(utc));
            return DateTime{local.time_since_epoch().count() + UNIX_EPOCH_TICKS};
        }
        auto& zone = zones_->posix[id];
        if (!zone) {
            // A zone id is a relative path inside the folder; nothing that climbs out of it.
            if (id.find("..") != std::string::npos || id.empty() || id[0] == '/') throw std::runtime_error("not a zone id");
            auto rule = PosixRuleOf(zones_->folder + "/" + id);
            if (!rule) throw std::runtime_error("no readable zone file in " + zones_->folder);
            zone = std::make_unique<Posix::time_zone>(*rule);
        }
        auto local = zone->to_local(ToSys(utc));
        return DateTime{local.time_since_epoch().count() + UNIX_EPOCH_TICKS};
    } catch (const std::exception& e) {
        why = e.what();
    }
    zones_->posix.erase(id);
    if (zones_->reported.insert(zoneId).second) {
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        world_.log.Warning("Time zone \"" + zoneId + "\" is not available (" + why + ")");
    }
    return std::nullopt;
}

}  // namespace ct
