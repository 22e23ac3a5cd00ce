// Reading zone files and rule texts, and the offset they give at an instant.
// Where tzfile(5) and POSIX leave a choice, the choice is the C library's:
// before the first transition (and in a file without any) the first
// standard-time type is in force; a rule's year is the UTC year of the
// instant. Two rule texts are read otherwise than by the C library: changes
// in years before 1970 fall on those years' days (the C library puts them on
// the days of 1970), and a daylight-saving name without changes takes the
// United States' rule (the C library takes the transitions of its
// posixrules file instead, on Debian New York's, which it shifts by its own
// reckoning: the two differ around some of the changes).

#include "clock/ZoneRules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr std::int32_t kSecondsPerHour = 3600;
constexpr const char* kDefaultZoneFile = "/etc/localtime";
constexpr const char* kDefaultZoneDirectory = "/usr/share/zoneinfo";

// ---- Zone files ----

// Reads big-endian integers from the bytes, and tells when it ran past the
// end.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool Failed() const { return failed_; }
    std::size_t Position() const { return position_; }
    std::string_view Rest() const { return bytes_.substr(std::min(position_, bytes_.size())); }

    std::string_view Take(std::size_t count)
    {
        if (failed_ || count > bytes_.size() - position_) {
            failed_ = true;
            return {};
        }
        const std::string_view taken = bytes_.substr(position_, count);
        position_ += count;
        return taken;
    }
    void Skip(std::uint64_t count)
    {
        if (count > bytes_.size() - position_)
            failed_ = true;
        else
            position_ += static_cast<std::size_t>(count);
    }
    std::uint64_t Unsigned(std::size_t size)
    {
        std::uint64_t value = 0;
        for (const char c : Take(size))
            value = (value << 8) | static_cast<unsigned char>(c);
        return value;
    }
    std::int32_t Int32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Unsigned(4))); }
    std::int64_t Int64() { return static_cast<std::int64_t>(Unsigned(8)); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Unsigned(1)); }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

// The counts of a TZif header, in the order the header holds them.
struct TzifCounts {
    std::uint64_t utLocal = 0;      // isutcnt
    std::uint64_t standardWall = 0; // isstdcnt
    std::uint64_t leaps = 0;        // leapcnt
    std::uint64_t transitions = 0;  // timecnt
    std::uint64_t types = 0;        // typecnt
    std::uint64_t characters = 0;   // charcnt

    // The bytes of the data block that follows, with times of timeSize bytes.
    std::uint64_t DataSize(std::uint64_t timeSize) const
    {
        return transitions * timeSize + transitions + types * 6 + characters + leaps * (timeSize + 4) +
               standardWall + utLocal;
    }
};

// "TZif", the version ('\0', '2' or '3'; later ones read as 3), 15 bytes
// unused, six counts of 4 bytes.
std::optional<TzifCounts> ReadHeader(ByteReader& reader, char& version)
{
    if (reader.Take(4) != "TZif")
        return std::nullopt;
    const std::string_view versionByte = reader.Take(1);
    reader.Skip(15);
    TzifCounts counts;
    counts.utLocal = reader.Unsigned(4);
    counts.standardWall = reader.Unsigned(4);
    counts.leaps = reader.Unsigned(4);
    counts.transitions = reader.Unsigned(4);
    counts.types = reader.Unsigned(4);
    counts.characters = reader.Unsigned(4);
    if (reader.Failed())
        return std::nullopt;
    version = versionByte[0];
    return counts;
}

// ---- Rule texts ----

// Reads a rule text from the front, as the C library does: what it cannot
// read ends the reading.
class RuleReader {
public:
    explicit RuleReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return position_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
    void Advance() { ++position_; }
    bool Accept(char c)
    {
        if (Peek() != c)
            return false;
        ++position_;
        return true;
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // A zone name: three or more letters, or "<" three or more letters,
    // digits, "+" or "-", ">".
    bool Name()
    {
        std::size_t end = position_;
        while (end < text_.size() && IsLetter(text_[end]))
            ++end;
        if (end - position_ >= 3) {
            position_ = end;
            return true;
        }
        if (Peek() != '<')
            return false;
        end = position_ + 1;
        while (end < text_.size() && (IsLetter(text_[end]) || IsDigit(text_[end]) || text_[end] == '+' ||
                                      text_[end] == '-'))
            ++end;
        if (end >= text_.size() || text_[end] != '>' || end - position_ - 1 < 3)
            return false;
        position_ = end + 1;
        return true;
    }

    // Digits as a number, or nothing when there is no digit.
    std::optional<long> Number()
    {
        if (!IsDigit(Peek()))
            return std::nullopt;
        long value = 0;
        while (IsDigit(Peek())) {
            value = std::min(value * 10 + (Peek() - '0'), 1'000'000L);
            Advance();
        }
        return value;
    }

    // hh[:mm[:ss]] in seconds, or nothing when there is no hour; minutes and
    // seconds beyond 59 and hours beyond `largestHour` count as that much.
    std::optional<std::int32_t> Duration(long largestHour)
    {
        const std::optional<long> hours = Number();
        if (!hours)
            return std::nullopt;
        long minutes = 0;
        long seconds = 0;
        if (Peek() == ':' && position_ + 1 < text_.size() && IsDigit(text_[position_ + 1])) {
            Advance();
            minutes = *Number();
            if (Peek() == ':' && position_ + 1 < text_.size() && IsDigit(text_[position_ + 1])) {
                Advance();
                seconds = *Number();
            }
        }
        return static_cast<std::int32_t>(std::min(*hours, largestHour) * kSecondsPerHour + std::min(minutes, 59L) * 60 +
                                         std::min(seconds, 59L));
    }

    // An offset, [+|-]hh[:mm[:ss]], turned to seconds east of UTC (the text
    // counts west).
    std::optional<std::int32_t> Offset()
    {
        const std::size_t start = position_;
        const bool east = Accept('-');
        if (!east)
            Accept('+');
        const std::optional<std::int32_t> duration = Duration(24);
        if (!duration) {
            position_ = start;
            return std::nullopt;
        }
        return east ? *duration : -*duration;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// The UTC year of an instant.
std::chrono::year YearAt(std::int64_t utc)
{
    using namespace std::chrono;
    return year_month_day(floor<days>(sys_seconds(seconds(utc)))).year();
}

// The file's bytes; nothing when it cannot be read (missing, a folder).
std::string ReadFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::string bytes;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? std::string() : bytes;
}

}  // namespace

ZoneSource ZoneRules::Locate(const char* tz, const char* zoneDirectory)
{
    if (tz == nullptr)
        return {kDefaultZoneFile, {}};
    std::string_view name = tz;
    if (!name.empty() && name.front() == ':')
        name.remove_prefix(1);
    if (name.empty())
        return {};
    if (name.front() == '/')
        return {std::string(name), {}};
    const std::string_view directory =
        zoneDirectory != nullptr && *zoneDirectory != '\0' ? zoneDirectory : kDefaultZoneDirectory;
    return {std::string(directory) + "/" + std::string(name), std::string(name)};
}

ZoneRules ZoneRules::FromSource(const ZoneSource& source, std::string_view fileBytes)
{
    if (std::optional<ZoneRules> rules = FromZoneFile(fileBytes))
        return *rules;
    if (std::optional<ZoneRules> rules = FromRule(source.rule))
        return *rules;
    return ZoneRules();
}

ZoneRules ZoneRules::ForTz(const char* tz, const char* zoneDirectory)
{
    const ZoneSource source = Locate(tz, zoneDirectory);
    return FromSource(source, source.file.empty() ? std::string() : ReadFile(source.file));
}

std::optional<ZoneRules> ZoneRules::FromZoneFile(std::string_view bytes)
{
    return ParseZoneFile(bytes, false);
}

std::optional<ZoneRules> ZoneRules::FromWholeZoneFile(std::string_view bytes)
{
    return ParseZoneFile(bytes, true);
}

// A version 1 file holds 32-bit times only; a later one holds them again as
// 64-bit times after a second header, which is what is read, and then the
// rule text between two newlines. A file cut short within the rule text
// lacks the second newline: `whole` refuses it; otherwise what is there is
// read.
std::optional<ZoneRules> ZoneRules::ParseZoneFile(std::string_view bytes, bool whole)
{
    ByteReader reader(bytes);
    char version = '\0';
    std::optional<TzifCounts> counts = ReadHeader(reader, version);
    if (!counts)
        return std::nullopt;
    std::uint64_t timeSize = 4;
    if (version != '\0') {
        reader.Skip(counts->DataSize(4));
        counts = ReadHeader(reader, version);
        if (!counts)
            return std::nullopt;
        timeSize = 8;
    }
    if (counts->types == 0 || counts->types > 256 || counts->DataSize(timeSize) > bytes.size() - reader.Position())
        return std::nullopt;

    ZoneRules rules;
    rules.transitions_.reserve(counts->transitions);
    for (std::uint64_t i = 0; i < counts->transitions; ++i)
        rules.transitions_.push_back(timeSize == 8 ? reader.Int64() : reader.Int32());
    for (std::uint64_t i = 0; i < counts->transitions; ++i) {
        const std::uint8_t type = reader.Byte();
        if (type >= counts->types)
            return std::nullopt;
        rules.transitionTypes_.push_back(type);
    }
    for (std::uint64_t i = 0; i < counts->types; ++i) {
        LocalTimeType type;
        type.offset = reader.Int32();
        type.daylight = reader.Byte() != 0;
        reader.Byte();  // the index of its abbreviation
        rules.types_.push_back(type);
    }
    reader.Skip(counts->characters + counts->leaps * (timeSize + 4) + counts->standardWall + counts->utLocal);
    if (reader.Failed())
        return std::nullopt;

    if (timeSize == 8) {
        std::string_view footer = reader.Rest();
        if (whole && (footer.empty() || footer.front() != '\n' || footer.find('\n', 1) == std::string_view::npos))
            return std::nullopt;
        if (!footer.empty() && footer.front() == '\n') {
            footer.remove_prefix(1);
            footer = footer.substr(0, footer.find('\n'));
            if (!footer.empty())
                rules.rule_ = ParseRule(footer);
        }
    }
    return rules;
}

std::optional<ZoneRules> ZoneRules::FromRule(std::string_view text)
{
    std::optional<Rule> rule = ParseRule(text);
    if (!rule)
        return std::nullopt;
    ZoneRules rules;
    rules.rule_ = *rule;
    return rules;
}

// std offset [dst [offset] [,start[/time],end[/time]]]. The daylight-saving
// offset defaults to an hour east of the standard one; without changes the
// rule is the United States' (the second Sunday of March to the first of
// November, at 2:00).
std::optional<ZoneRules::Rule> ZoneRules::ParseRule(std::string_view text)
{
    RuleReader reader(text);
    Rule rule;
    if (!reader.Name())
        return std::nullopt;
    const std::optional<std::int32_t> standard = reader.Offset();
    if (!standard)
        return std::nullopt;
    rule.standardOffset = *standard;
    rule.daylightOffset = *standard;
    if (reader.AtEnd() || !reader.Name())
        return rule;
    rule.daylight = true;
    rule.daylightOffset = reader.Offset().value_or(*standard + kSecondsPerHour);

    auto readChange = [&reader](Change& change, bool isStart) {
        reader.Accept(',');
        if (reader.Peek() == 'J' || RuleReader::IsDigit(reader.Peek())) {
            const bool julian = reader.Accept('J');
            const std::optional<long> day = reader.Number();
            if (!day || *day > 365 || (julian && *day == 0))
                return false;
            change.day = julian ? Change::Day::JulianFromOne : Change::Day::FromZero;
            change.number = static_cast<int>(*day);
        } else if (reader.Accept('M')) {
            const std::optional<long> month = reader.Number();
            if (!month || !reader.Accept('.'))
                return false;
            const std::optional<long> week = reader.Number();
            if (!week || !reader.Accept('.'))
                return false;
            const std::optional<long> weekday = reader.Number();
            if (!weekday || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *weekday > 6)
                return false;
            change.day = Change::Day::MonthWeekDay;
            change.month = static_cast<int>(*month);
            change.week = static_cast<int>(*week);
            change.number = static_cast<int>(*weekday);
        } else if (reader.AtEnd()) {
            change.day = Change::Day::MonthWeekDay;
            change.month = isStart ? 3 : 11;
            change.week = isStart ? 2 : 1;
            change.number = 0;
        } else {
            return false;
        }
        change.seconds = 2 * kSecondsPerHour;
        if (reader.Accept('/')) {
            const bool negative = reader.Accept('-');
            if (!negative)
                reader.Accept('+');
            const std::int32_t seconds = reader.Duration(167).value_or(2 * kSecondsPerHour);
            change.seconds = negative ? -seconds : seconds;
        }
        return true;
    };
    if (!readChange(rule.start, true) || !readChange(rule.end, false))
        return std::nullopt;
    return rule;
}

// The instant of a change in a year, in UTC: the change's local time of day
// on its day, in the offset in force before it. Julian day 60 is March 1
// in every year; day 59 counted from zero is February 29 in a leap year.
std::int64_t ZoneRules::ChangeAt(const Change& change, std::chrono::year year, std::int32_t offset)
{
    using namespace std::chrono;
    sys_days day = year / January / 1;
    switch (change.day) {
    case Change::Day::JulianFromOne:
        day += days(change.number - 1 + (change.number >= 60 && year.is_leap() ? 1 : 0));
        break;
    case Change::Day::FromZero:
        day += days(change.number);
        break;
    case Change::Day::MonthWeekDay: {
        // Week 5 is the month's last such weekday, its fourth or its fifth.
        const month inMonth(static_cast<unsigned>(change.month));
        const weekday onWeekday(static_cast<unsigned>(change.number));
        day = change.week == 5 ? sys_days(year / inMonth / onWeekday[last])
                               : sys_days(year / inMonth / onWeekday[static_cast<unsigned>(change.week)]);
        break;
    }
    }
    return sys_seconds(day).time_since_epoch().count() + change.seconds - offset;
}

std::int32_t ZoneRules::Rule::OffsetAt(std::int64_t utc) const
{
    if (!daylight)
        return standardOffset;
    const std::chrono::year year = YearAt(utc);
    const std::int64_t toDaylight = ChangeAt(start, year, standardOffset);
    const std::int64_t toStandard = ChangeAt(end, year, daylightOffset);
    // In the southern hemisphere daylight-saving time spans the turn of the
    // year.
    const bool inDaylight = toDaylight > toStandard ? utc < toStandard || utc >= toDaylight
                                                    : utc >= toDaylight && utc < toStandard;
    return inDaylight ? daylightOffset : standardOffset;
}

std::int32_t ZoneRules::OffsetAt(std::int64_t utc) const
{
    if (types_.empty())
        return rule_ ? rule_->OffsetAt(utc) : 0;
    if (transitions_.empty() || utc < transitions_.front()) {
        const auto standard =
            std::find_if(types_.begin(), types_.end(), [](const LocalTimeType& type) { return !type.daylight; });
        return (standard != types_.end() ? *standard : types_.front()).offset;
    }
    if (utc >= transitions_.back() && rule_)
        return rule_->OffsetAt(utc);
    // The last transition at or before the instant.
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
    return types_[transitionTypes_[static_cast<std::size_t>(after - transitions_.begin()) - 1]].offset;
}
