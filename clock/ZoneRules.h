#pragma once
// The rules of a time zone, read by the program itself from the zone file or
// the rule text that TZ names, the way the C library reads them for
// localtime(), so that the clock can load them again at any moment without
// asking the C library to (which would mean writing TZ while other threads
// of the program may read the environment).
//
// Zone files are TZif files, versions 1 to 3 (tzfile(5)): transitions
// between local time types, and from version 2 on a rule text for the times
// after the last transition. Rule texts are POSIX TZ values such as
// "EST5EDT,M3.2.0,M11.1.0" or "<-03>3". Leap-second records are not applied:
// only the right/ zones carry them, for clocks that count leap seconds, which
// the system clock does not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZoneRules {
public:
    // UTC.
    ZoneRules() = default;

    // The rules that a TZ value names, as the C library takes it: unset
    // (null) is the zone file /etc/localtime; empty is UTC; a leading ":" is
    // dropped; then an absolute path names a zone file, any other text a
    // zone file under `zoneDirectory` (null or empty: /usr/share/zoneinfo);
    // failing a readable zone file, the text is read as a rule; what is
    // neither is UTC.
    static ZoneRules ForTz(const char* tz, const char* zoneDirectory);
    // ForTz with the TZ and TZDIR of the environment (only read).
    static ZoneRules FromEnvironment();

    // The contents of a zone file, or nothing when they are not one (too
    // short, another format, counts beyond the end, indices out of range).
    static std::optional<ZoneRules> FromZoneFile(std::string_view bytes);
    // A POSIX TZ rule text, or nothing when it does not start with a zone
    // name and an offset.
    static std::optional<ZoneRules> FromRule(std::string_view rule);

    // The offset from UTC, in seconds east, in force at `utc` (seconds since
    // the epoch).
    std::int32_t OffsetAt(std::int64_t utc) const;

private:
    // When a rule changes to or from daylight-saving time in a year: the day
    // (a day of the year counted from 1 without February 29, one counted
    // from 0 with it, or a weekday of a week of a month) and the local time
    // of day in seconds.
    struct Change {
        enum class Day { JulianFromOne, FromZero, MonthWeekDay } day = Day::FromZero;
        int number = 0;  // the day of the year, or the weekday (0 = Sunday)
        int week = 0;    // 1 to 5, 5 the last
        int month = 0;   // 1 to 12
        std::int32_t seconds = 0;
    };
    struct Rule {
        std::int32_t standardOffset = 0;  // seconds east of UTC
        std::int32_t daylightOffset = 0;
        bool daylight = false;
        Change start;  // to daylight-saving time, in standard time
        Change end;    // back, in daylight-saving time
        std::int32_t OffsetAt(std::int64_t utc) const;
    };
    struct LocalTimeType {
        std::int32_t offset = 0;
        bool daylight = false;
    };

    static std::optional<Rule> ParseRule(std::string_view text);
    static std::int64_t ChangeAt(const Change& change, std::int64_t year, std::int32_t offset);

    std::vector<std::int64_t> transitions_;
    std::vector<std::uint8_t> transitionTypes_;
    std::vector<LocalTimeType> types_;
    // A zone file's rule for the times from its last transition on, or the
    // whole zone when it is a rule text.
    std::optional<Rule> rule_;
};
