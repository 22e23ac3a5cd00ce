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

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a TZ value takes a zone's rules from, as the C library resolves it:
// a zone file to read and, when that file cannot be read, a rule text.
//
//   TZ                   file                                rule
//   unset (null)         /etc/localtime                      -
//   "" or ":"            - (UTC)                             -
//   "/dir/zone"          /dir/zone                           -
//   "Europe/Paris"       <zone directory>/Europe/Paris       "Europe/Paris"
//   "EST5EDT"            <zone directory>/EST5EDT            "EST5EDT"
//
// A leading ":" is dropped first (":Europe/Paris" is "Europe/Paris"); the
// zone directory is TZDIR, or /usr/share/zoneinfo when TZDIR is unset or
// empty.
struct ZoneSource {
    std::string file;  // empty: none
    std::string rule;  // empty: none
};

class ZoneRules {
public:
    // UTC.
    ZoneRules() = default;

    // The source that TZ and TZDIR (null: unset) name; see ZoneSource.
    static ZoneSource Locate(const char* tz, const char* zoneDirectory);
    // The rules of the source's zone file, given its bytes (empty when it
    // cannot be read), when they are one; else of the source's rule text
    // when it reads as one; else UTC. As the C library takes them.
    static ZoneRules FromSource(const ZoneSource& source, std::string_view fileBytes);
    // FromSource with the bytes of the source's file, for TZ and TZDIR.
    static ZoneRules ForTz(const char* tz, const char* zoneDirectory);

    // The contents of a zone file, or nothing when they are not one (too
    // short, another format, counts beyond the end, indices out of range).
    static std::optional<ZoneRules> FromZoneFile(std::string_view bytes);
    // The same, but only when the file is whole, as it is once it has been
    // written to its end: every record its header counts is there and, from
    // version 2 on, the rule text after them is closed by its newline. A file
    // caught halfway through being written is not taken, even where its
    // beginning reads as a zone (Asia/Kolkata's "IST-5:30\n" cut to
    // "IST-5:3").
    static std::optional<ZoneRules> FromWholeZoneFile(std::string_view bytes);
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

    static std::optional<ZoneRules> ParseZoneFile(std::string_view bytes, bool whole);
    static std::optional<Rule> ParseRule(std::string_view text);
    static std::int64_t ChangeAt(const Change& change, std::chrono::year year, std::int32_t offset);

    std::vector<std::int64_t> transitions_;
    std::vector<std::uint8_t> transitionTypes_;
    std::vector<LocalTimeType> types_;
    // A zone file's rule for the times from its last transition on, or the
    // whole zone when it is a rule text.
    std::optional<Rule> rule_;
};
