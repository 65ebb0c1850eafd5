/*
 * Answers questions about the host and the user's settings from environment variables, uname,
 * sysconf, small files under /proc, /sys and /etc, and the C library's time functions. Nothing is
 * cached: each call asks the system again, so a changed zone, locale or variable shows at the next
 * call. The date methods share one path: the moment becomes local broken-down time through
 * localTime, and is then either formatted by a UserTimeLocale or altered and turned back by
 * mktime. A source that fails gives an absent value, an empty string, a fixed fallback or, for the
 * date arithmetic, the moment passed in.
 */
#include "adapters/posix/PosixEnvironment.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <sys/utsname.h>
#include <unistd.h>

#ifndef QC_APP_VERSION
// Used when the build defines none. A build that does must pass a quoted string literal, since
// appVersion returns it as text.
#define QC_APP_VERSION "1.0.0"
#endif
#ifndef QC_APP_BUILD
#define QC_APP_BUILD "1"
#endif

namespace qc {

namespace {

// Values under /proc/sys and /sys are small; a cap keeps an odd file from being read whole.
constexpr std::size_t kMaxValueBytes = 64 * 1024;

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(kMaxValueBytes, '\0');
    // A file shorter than the buffer ends this read with the eof and fail bits set, which is the
    // usual case here. So only bad() counts as a failure, and gcount() tells how much to keep; a
    // longer file is cut at the cap, not refused.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The moment as the C library counts it; none when it lies beyond what local time can be asked about.
std::optional<std::time_t> toTimeT(Date at) {
    // Rounds down, not toward zero, so that a moment before 1970 falls in the second that contains
    // it: -0.5 becomes -1, where a plain cast would give 0.
    const double seconds = std::floor(at.secondsSince1970());
    // Must come before the cast: converting a double that is NaN or outside the integer's range is
    // undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

// Local time at the moment, with TZ read again (localtime_r alone may keep the zone it saw first).
std::optional<std::tm> localTime(Date at) {
    auto t = toTimeT(at);
    if (!t) return std::nullopt;
    ::tzset();
    std::tm local{};
    if (!::localtime_r(&*t, &local)) return std::nullopt;
    return local;
}

// The user's time locale, released when it goes out of scope; the C locale when theirs is not installed.
class UserTimeLocale {
public:
    // The empty name makes newlocale take the locale from the environment, for this object only;
    // the process's own locale stays as it is. A null result is kept, and the formatting methods
    // then use plain strftime.
    UserTimeLocale() : locale_(::newlocale(LC_TIME_MASK, "", nullptr)) {}
    ~UserTimeLocale() {
        if (locale_) ::freelocale(locale_);
    }
    // The destructor frees the handle, so a copy would free it twice.
    UserTimeLocale(const UserTimeLocale&) = delete;
    UserTimeLocale& operator=(const UserTimeLocale&) = delete;

    // Judges by the locale's own time format: one that is "%r" means a 12-hour clock, while "%T"
    // holds none of the markers and means 24 hours.
    bool twelveHourClock() const {
        if (!locale_) return false;
        const std::string_view format = ::nl_langinfo_l(T_FMT, locale_);
        for (std::string_view marker : {"%r", "%I", "%l", "%p"}) {
            if (format.find(marker) != std::string_view::npos) return true;
        }
        return false;
    }
    // The time of day alone; the patterns are written out so the compiler checks them.
    std::string shortTime(const std::tm& time) const {
        char text[64];
        std::size_t n = 0;
        if (!locale_) {
            n = std::strftime(text, sizeof text, "%H:%M", &time);
        } else if (twelveHourClock()) {
            n = ::strftime_l(text, sizeof text, "%l:%M %p", &time, locale_);
        } else {
            n = ::strftime_l(text, sizeof text, "%H:%M", &time, locale_);
        }
        // strftime returns 0 when the text does not fit, and the buffer's content is then
        // unspecified; building from the returned length gives an empty string in that case.
        return trimmed(std::string(text, n));
    }
    std::string timeWithSeconds(const std::tm& time) const {
        char text[64];
        std::size_t n = 0;
        if (!locale_) {
            n = std::strftime(text, sizeof text, "%H:%M:%S", &time);
        } else if (twelveHourClock()) {
            n = ::strftime_l(text, sizeof text, "%l:%M:%S %p", &time, locale_);
        } else {
            n = ::strftime_l(text, sizeof text, "%H:%M:%S", &time, locale_);
        }
        return trimmed(std::string(text, n));
    }
    std::string abbreviatedDate(const std::tm& time) const {
        char text[64];
        const std::size_t n = locale_ ? ::strftime_l(text, sizeof text, "%b %e, %Y", &time, locale_)
                                      : std::strftime(text, sizeof text, "%b %e, %Y", &time);
        std::string result(text, n);
        // "%e" pads a single-digit day with a blank.
        if (const auto at = result.find("  "); at != std::string::npos) result.erase(at, 1);
        return result;
    }

private:
    static std::string trimmed(std::string result) {
        // "%l" pads single-digit hours with a blank; a locale without AM/PM words leaves one at the end.
        result.erase(0, result.find_first_not_of(' '));
        while (!result.empty() && result.back() == ' ')
            result.pop_back();
        return result;
    }

    locale_t locale_;
};

// The dots of an accepted name become slashes in systemControl, so this keeps the path below
// /proc/sys: a slash is not in the allowed set, and an empty component or ".." cannot arise.
// "kernel.osrelease" passes; ".a", "a." and "a..b" do not.
bool isSafeControlName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    char previous = '\0';
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok || (c == '.' && previous == '.')) return false;
        previous = c;
    }
    return true;
}

// Order is preference. A file that opens but is empty still counts as read and ends the search.
std::optional<std::string> firstReadable(std::initializer_list<const char*> paths) {
    for (const char* p : paths) {
        if (auto v = readSmallFile(p)) return v;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> PosixEnvironment::variable(const std::string& name) const {
    // An unset variable is absent, a variable set to nothing is an empty string. The text is
    // copied because a later change of the environment may invalidate the pointer.
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string PosixEnvironment::processName() const {
    return "Quietcurtain";
}
std::optional<std::string> PosixEnvironment::appVersion() const {
    return QC_APP_VERSION;
}
std::optional<std::string> PosixEnvironment::appBuild() const {
    return QC_APP_BUILD;
}

std::string PosixEnvironment::systemVersion() const {
    utsname u{};
    if (::uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

std::string PosixEnvironment::architecture() const {
    utsname u{};
    if (::uname(&u) != 0) return "unknown";
    return u.machine;
}

std::optional<std::string> PosixEnvironment::systemControl(const std::string& name) const {
    if (!isSafeControlName(name)) return std::nullopt;
    std::optional<std::string> value;
    if (name == "hw.model") {
        value = firstReadable({"/sys/devices/virtual/dmi/id/product_name", "/proc/device-tree/model"});
    } else {
        // "kernel.osrelease" is read from /proc/sys/kernel/osrelease. The prefix has no dot, so
        // the replacement touches only the name.
        std::string path = "/proc/sys/" + name;
        for (auto& c : path)
            if (c == '.') c = '/';
        value = readSmallFile(path);
    }
    // The kernel ends text values with a line feed, which is not part of the value.
    if (value && !value->empty() && value->back() == '\n') value->pop_back();
    return value;
}

// Reads up to three leading numbers and stops at the first thing that does not fit:
// "6.8.0-45-generic" gives 6, 8, 0, and "6.10-rc1" gives 6 and 10 with patch left at its default.
SystemVersion PosixEnvironment::parseKernelRelease(std::string_view release) {
    SystemVersion v{"Linux"};
    int* parts[] = {&v.major, &v.minor, &v.patch};
    std::size_t i = 0;
    for (int* part : parts) {
        if (i >= release.size() || release[i] < '0' || release[i] > '9') break;
        long n = 0;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
            // Bounds the number so that it fits an int: the last digit taken can bring 999,999 to
            // 9,999,999 at most. Further digits are still stepped over, so that the dot after them
            // is found.
            if (n < 1'000'000) n = n * 10 + (release[i] - '0');
            ++i;
        }
        *part = static_cast<int>(n);
        if (i >= release.size() || release[i] != '.') break;
        ++i;
    }
    return v;
}

SystemVersion PosixEnvironment::operatingSystemVersion() const {
    utsname u{};
    if (::uname(&u) != 0) return SystemVersion{"Linux"};
    return parseKernelRelease(u.release);
}

int PosixEnvironment::processorCount() const {
    // Counts configured processors, including those now offline. A failed query gives 1, so
    // callers never get zero or less.
    long n = ::sysconf(_SC_NPROCESSORS_CONF);
    return n > 0 ? static_cast<int>(n) : 1;
}

std::uint64_t PosixEnvironment::physicalMemoryBytes() const {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widened before multiplying, since the product can exceed a 32-bit long. Zero means the size
    // is unknown.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// Drops the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE". "C.UTF-8" is cut to "C"
// first and so also maps to the POSIX identifier.
std::string PosixEnvironment::localeFromVariable(std::string_view value) {
    std::string id(value.substr(0, value.find_first_of(".@")));
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    return id;
}

std::string PosixEnvironment::localeIdentifier() const {
    // The precedence the C library gives the message category.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // An empty variable counts as unset and the next one is tried. The first one with text
        // decides, even if it is "C".
        if (v && *v) return localeFromVariable(v);
    }
    return "en_US_POSIX";
}

// Returns an empty string when the text names no zone, which timeZoneIdentifier takes as a cue to
// try its next source.
std::string PosixEnvironment::zoneFromPath(std::string_view path) {
    if (!path.empty() && path.front() == ':') path.remove_prefix(1);
    constexpr std::string_view marker = "zoneinfo/";
    // Tested before the checks below, so that absolute and relative link targets both work:
    // "../usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin" despite its "..".
    if (auto at = path.rfind(marker); at != std::string_view::npos)
        return std::string(path.substr(at + marker.size()));
    // A bare name ("Europe/Berlin"), not a path of its own.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return {};
    return std::string(path);
}

std::string PosixEnvironment::timeZoneIdentifier() const {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        if (auto zone = zoneFromPath(tz); !zone.empty()) return zone;
    }
    std::error_code ec;
    // Fails when the file is a copy rather than a link; the error code keeps that from throwing,
    // and /etc/timezone is tried next.
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        if (auto zone = zoneFromPath(target.string()); !zone.empty()) return zone;
    }
    if (auto text = readSmallFile("/etc/timezone")) {
        auto end = text->find_first_of(" \t\r\n");
        auto zone = zoneFromPath(std::string_view(*text).substr(0, end));
        if (!zone.empty()) return zone;
    }
    return "UTC";
}

Date PosixEnvironment::startOfDay(Date at) const {
    auto local = localTime(at);
    if (!local) return at;
    local->tm_hour = 0;
    local->tm_min = 0;
    local->tm_sec = 0;
    local->tm_isdst = -1; // the zone decides; a midnight that does not exist becomes the day's first hour
    const std::time_t midnight = std::mktime(&*local);
    if (midnight == static_cast<std::time_t>(-1)) return at;
    return Date::since1970(static_cast<double>(midnight));
}

std::string PosixEnvironment::shortTimeOfDay(Date at) const {
    auto local = localTime(at);
    if (!local) return {};
    return UserTimeLocale().shortTime(*local);
}

std::string PosixEnvironment::timeOfDayWithSeconds(Date at) const {
    auto local = localTime(at);
    if (!local) return {};
    return UserTimeLocale().timeWithSeconds(*local);
}

std::string PosixEnvironment::abbreviatedDateAndTime(Date at) const {
    auto local = localTime(at);
    if (!local) return {};
    // One locale object serves both halves, so the date and the time are formatted alike. The word
    // between them is fixed English.
    const UserTimeLocale locale;
    return locale.abbreviatedDate(*local) + " at " + locale.shortTime(*local);
}

Date PosixEnvironment::timeOnDay(Date day, int hour) const {
    auto local = localTime(day);
    if (!local) return day;
    local->tm_hour = hour;
    local->tm_min = 0;
    local->tm_sec = 0;
    // The offset in force at `day` may not hold at the wanted hour. On a day when clocks go
    // forward at 2:00, keeping the flag from 0:30 would turn hour 9 into 10:00 summer time; -1
    // lets mktime work it out. It also carries an hour past 23 into the next day.
    local->tm_isdst = -1;
    const std::time_t moment = std::mktime(&*local);
    if (moment == static_cast<std::time_t>(-1)) return day;
    return Date::since1970(static_cast<double>(moment));
}

} // namespace qc
