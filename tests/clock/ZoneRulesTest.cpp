// The clock's own reading of zone files and TZ rules, against the C
// library's localtime() as the oracle: for each TZ value the offsets agree
// over two centuries of instants and at every change of offset the C library
// shows, to the second.

#include "clock/ZoneRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::int64_t kYear1900 = -2208988800;
constexpr std::int64_t kYear1970 = 0;
constexpr std::int64_t kYear2100 = 4102444800;
// An odd step, so that the instants fall on every time of day.
constexpr std::int64_t kStep = 11 * 3600 + 13 * 60 + 17;

// Sets TZ and TZDIR (null: unset) for the life of the object, and the C
// library's zone with them.
class ScopedZone {
public:
    ScopedZone(const char* tz, const char* zoneDirectory)
    {
        Set("TZ", tz);
        Set("TZDIR", zoneDirectory);
        tzset();
    }
    ~ScopedZone()
    {
        unsetenv("TZ");
        unsetenv("TZDIR");
        tzset();
    }

private:
    static void Set(const char* name, const char* value)
    {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

std::int64_t OracleOffset(std::int64_t utc)
{
    const auto t = static_cast<std::time_t>(utc);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        qFatal("localtime_r failed at %lld", static_cast<long long>(utc));
    return local.tm_gmtoff;
}

// The instants where the two disagree (the first few), as text.
QString Disagreements(const char* tz, const char* zoneDirectory, std::int64_t from, std::int64_t to,
                      int* changesSeen = nullptr)
{
    const ScopedZone zone(tz, zoneDirectory);
    const ZoneRules rules = ZoneRules::ForTz(tz, zoneDirectory);
    QStringList found;
    auto check = [&](std::int64_t utc) {
        const std::int64_t expected = OracleOffset(utc);
        const std::int32_t offset = rules.OffsetAt(utc);
        if (offset != expected && found.size() < 5)
            found << QStringLiteral("at %1: %2, C library %3").arg(utc).arg(offset).arg(expected);
    };
    // The instants of a grid, and around every change of offset between two
    // of them the last second before it, its first second and the one after.
    int changes = 0;
    std::int64_t previous = from;
    std::int64_t previousOffset = OracleOffset(from);
    check(from);
    for (std::int64_t utc = from + kStep; utc <= to; utc += kStep) {
        const std::int64_t offset = OracleOffset(utc);
        check(utc);
        if (offset != previousOffset) {
            std::int64_t before = previous;
            std::int64_t after = utc;
            while (after - before > 1) {
                const std::int64_t middle = before + (after - before) / 2;
                (OracleOffset(middle) == previousOffset ? before : after) = middle;
            }
            check(before);
            check(after);
            check(after + 1);
            ++changes;
        }
        previous = utc;
        previousOffset = offset;
    }
    // The ends of 32-bit time and far from now.
    for (const std::int64_t utc : {std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1,
                                   std::int64_t{std::numeric_limits<std::int32_t>::min()},
                                   std::int64_t{std::numeric_limits<std::int32_t>::max()},
                                   std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
                                   std::int64_t{32503680000} /* 3000 */})
        if (utc >= from)
            check(utc);
    if (changesSeen != nullptr)
        *changesSeen = changes;
    return found.join(QStringLiteral("; "));
}

QByteArray ZoneFileBytes(const char* zone)
{
    QFile file(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no zone file for %s", zone);
    return file.readAll();
}

void PutBigEndian(QByteArray& bytes, std::uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct TypeSpec {
    std::int32_t offset;
    bool daylight;
};

// A zone file of the version ('\0', '2' or '3') with the transitions, the
// types and, from version 2 on, the rule text after them. One abbreviation
// serves every type; no leap seconds.
QByteArray ZoneFile(char version, const std::vector<std::int64_t>& transitions,
                    const std::vector<std::uint8_t>& transitionTypes, const std::vector<TypeSpec>& types,
                    const QByteArray& footer)
{
    const QByteArray abbreviation("ZZZ", 4);
    auto block = [&](int timeSize) {
        QByteArray bytes("TZif");
        bytes.append(version);
        bytes.append(QByteArray(15, '\0'));
        for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0},
                                          std::uint64_t{transitions.size()}, std::uint64_t{types.size()},
                                          std::uint64_t(abbreviation.size())})
            PutBigEndian(bytes, count, 4);
        for (const std::int64_t transition : transitions)
            PutBigEndian(bytes, static_cast<std::uint64_t>(transition), timeSize);
        for (const std::uint8_t type : transitionTypes)
            bytes.append(static_cast<char>(type));
        for (const TypeSpec& type : types) {
            PutBigEndian(bytes, static_cast<std::uint32_t>(type.offset), 4);
            bytes.append(static_cast<char>(type.daylight ? 1 : 0));
            bytes.append('\0');
        }
        bytes.append(abbreviation);
        return bytes;
    };
    QByteArray bytes = block(4);
    if (version != '\0')
        bytes += block(8) + '\n' + footer + '\n';
    return bytes;
}

// The bytes of a version 2 or later zone file up to its second header.
qsizetype FirstBlockSize(const QByteArray& bytes)
{
    auto count = [&](int at) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[20 + 4 * at + i]);
        return static_cast<qsizetype>(value);
    };
    return 44 + count(3) * 5 + count(4) * 6 + count(5) + count(2) * 8 + count(1) + count(0);
}

}  // namespace

class ZoneRulesTest : public QObject {
    Q_OBJECT

private slots:
    // TZ naming zone files of the system, in each form the C library takes.
    void systemZonesAgreeWithTheCLibrary_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<int>("leastChanges");
        struct Zone {
            const char* name;
            const char* what;
            int leastChanges;  // changes of offset from 1900 to 2100
        };
        const Zone zones[] = {
            {"America/New_York", "northern hemisphere, two rule eras", 100},
            {"Europe/Berlin", "central Europe", 100},
            {"Australia/Sydney", "southern hemisphere", 100},
            {"Pacific/Auckland", "southern hemisphere, far east", 100},
            {"America/Sao_Paulo", "southern hemisphere, daylight-saving time abolished", 10},
            {"America/Santiago", "southern hemisphere, changes at midnight", 100},
            {"America/St_Johns", "negative offset of a half hour", 100},
            {"Australia/Lord_Howe", "daylight-saving time of half an hour", 100},
            {"Pacific/Chatham", "offset of 45 minutes", 100},
            {"Europe/Dublin", "negative daylight-saving time in winter", 100},
            {"Africa/Casablanca", "daylight-saving time moved for a month each year", 50},
            {"America/Nuuk", "changes at negative local times", 100},
            {"Antarctica/Troll", "daylight-saving time of two hours", 100},
            {"Asia/Kolkata", "no changes since 1945", 1},
            {"Pacific/Kiritimati", "14 hours east", 1},
            {"Etc/GMT+3", "one type, no transitions", 0},
            {"UTC", "UTC", 0},
        };
        for (const Zone& zone : zones)
            QTest::addRow("%s (%s)", zone.name, zone.what) << QByteArray(zone.name) << zone.leastChanges;
        QTest::newRow("name with a colon") << QByteArray(":Europe/Berlin") << 100;
        QTest::newRow("absolute path") << QByteArray("/usr/share/zoneinfo/Australia/Sydney") << 100;
        QTest::newRow("absolute path with a colon") << QByteArray(":/usr/share/zoneinfo/America/New_York") << 100;
    }

    void systemZonesAgreeWithTheCLibrary()
    {
        QFETCH(QByteArray, tz);
        QFETCH(int, leastChanges);
        int changes = 0;
        const QString disagreements = Disagreements(tz.constData(), nullptr, kYear1900, kYear2100, &changes);
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements));
        QVERIFY2(changes >= leastChanges, qPrintable(QString::number(changes)));
    }

    // Rule texts that name no file. The C library computes the changes of
    // years before 1970 on the days of 1970, which is no rule of the zone;
    // the comparison starts there.
    void ruleTextsAgreeWithTheCLibrary_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::newRow("northern hemisphere") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
        QTest::newRow("times of day given") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3");
        QTest::newRow("southern hemisphere") << QByteArray("AEST-10AEDT,M10.1.0,M4.1.0/3");
        QTest::newRow("negative daylight-saving time") << QByteArray("IST-1GMT0,M10.5.0,M3.5.0/1");
        QTest::newRow("quoted names, negative times") << QByteArray("<-02>2<-01>,M3.5.0/-1,M10.5.0/0");
        QTest::newRow("Julian days without February 29, time past 24 hours") << QByteArray("AAA3BBB,J60/25,J300/-3");
        QTest::newRow("days counted from 0 with February 29") << QByteArray("AAA3BBB2,59/0,300");
        QTest::newRow("fifth week is the last") << QByteArray("AAA-2BBB,M2.5.6/23:30,M9.5.0/1:15:30");
        QTest::newRow("offset in minutes and seconds") << QByteArray("<+0330>-3:30");
        QTest::newRow("no daylight-saving time") << QByteArray("JST-9");
        QTest::newRow("offset with a plus") << QByteArray("ABC+5");
    }

    void ruleTextsAgreeWithTheCLibrary()
    {
        QFETCH(QByteArray, tz);
        const QString disagreements = Disagreements(tz.constData(), nullptr, kYear1970, kYear2100);
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements));
    }

    // What is neither a zone file nor a rule is UTC, as for the C library.
    void unreadableZonesAreUtc_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<bool>("unset");
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("a name that is no zone") << QByteArray("Nowhere/Land") << false;
        QTest::newRow("a missing file") << QByteArray(":/nonexistent/zone") << false;
        QTest::newRow("a folder") << QByteArray("America") << false;
        QTest::newRow("name without offset") << QByteArray("garbage") << false;
        QTest::newRow("unset: /etc/localtime") << QByteArray() << true;
    }

    void unreadableZonesAreUtc()
    {
        QFETCH(QByteArray, tz);
        QFETCH(bool, unset);
        const QString disagreements = Disagreements(unset ? nullptr : tz.constData(), nullptr, kYear1970, kYear2100);
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements));
        if (!unset)
            QCOMPARE(ZoneRules::ForTz(tz.constData(), nullptr).OffsetAt(1700000000), 0);
    }

    // A zone name is looked up under TZDIR when it is set.
    void zoneNamesAreLookedUpUnderTzdir()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Custom")));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Australia/Adelaide"), dir.filePath("Custom/Zone")));
        const QByteArray zoneDirectory = dir.path().toLocal8Bit();
        const QString disagreements = Disagreements("Custom/Zone", zoneDirectory.constData(), kYear1900, kYear2100);
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements));
        QCOMPARE(ZoneRules::ForTz("Custom/Zone", zoneDirectory.constData()).OffsetAt(1700000000), 37800);
    }

    // Zone files made here: each version, types and rules at their edges,
    // and files that are broken or cut short anywhere before their rule text.
    void zoneFilesAgreeWithTheCLibrary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray newYork = ZoneFileBytes("America/New_York");
        const qsizetype firstBlock = FirstBlockSize(newYork);

        QByteArray versionOne = newYork.left(firstBlock);
        versionOne[4] = '\0';
        QTest::newRow("version 1: 32-bit times, the last type after them") << versionOne;
        QTest::newRow("only a rule text, no transitions")
            << ZoneFile('2', {}, {}, {{-18000, false}}, "EST5EDT,M3.2.0,M11.1.0");
        QTest::newRow("only daylight-saving types before the first transition")
            << ZoneFile('2', {0, 100000000}, {2, 0}, {{7200, true}, {3600, false}, {10800, true}}, "");
        QTest::newRow("version 3 rule text after the last transition")
            << ZoneFile('3', {-100000000, 1000000000}, {1, 0}, {{-10800, false}, {-7200, true}},
                        "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1");
        QTest::newRow("rule text with days after the last transition")
            << ZoneFile('2', {1600000000}, {0}, {{3600, false}}, "AAA-1BBB,J1/0,J365/25");
        QTest::newRow("empty rule text: the last type") << ZoneFile('2', {1000000000}, {1}, {{0, false}, {19800, false}}, "");
        QTest::newRow("not a zone file") << QByteArray("EST5EDT\n");
        QTest::newRow("wrong magic") << QByteArray("TZix") + newYork.mid(4);
        QTest::newRow("type index out of range") << ZoneFile('2', {1000000000}, {3}, {{3600, false}}, "");
        for (const qsizetype size : {qsizetype{0}, qsizetype{3}, qsizetype{20}, qsizetype{44}, qsizetype{200},
                                     firstBlock - 1, firstBlock, firstBlock + 30, firstBlock + 44, firstBlock + 500,
                                     newYork.lastIndexOf('\n', newYork.size() - 2) - 1})
            QTest::addRow("cut short after %lld bytes", static_cast<long long>(size)) << newYork.left(size);
    }

    void zoneFilesAgreeWithTheCLibrary()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("zone"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const QByteArray tz = ":" + path.toLocal8Bit();
        const QString disagreements = Disagreements(tz.constData(), nullptr, kYear1900, kYear2100);
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements));
    }

    // A zone file is taken whole only once it is written to its end: cut
    // anywhere short of its last byte it is refused, also where the cut
    // leaves a file that reads (Asia/Kolkata's rule text "IST-5:30" cut to
    // "IST-5:3" is another zone). Whole, it reads as the C library reads it.
    void onlyWholeZoneFilesAreTaken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const char* zone : {"America/New_York", "Asia/Kolkata", "Etc/UTC"})
            QTest::newRow(zone) << ZoneFileBytes(zone);
        const QByteArray newYork = ZoneFileBytes("America/New_York");
        QByteArray versionOne = newYork.left(FirstBlockSize(newYork));
        versionOne[4] = '\0';
        QTest::newRow("version 1") << versionOne;
    }

    void onlyWholeZoneFilesAreTaken()
    {
        QFETCH(QByteArray, bytes);
        auto view = [&bytes](qsizetype size) {
            return std::string_view(bytes.constData(), static_cast<std::size_t>(size));
        };
        const std::optional<ZoneRules> whole = ZoneRules::FromWholeZoneFile(view(bytes.size()));
        const std::optional<ZoneRules> read = ZoneRules::FromZoneFile(view(bytes.size()));
        QVERIFY(whole && read);
        for (std::int64_t utc = kYear1900; utc <= kYear2100; utc += kStep)
            QCOMPARE(whole->OffsetAt(utc), read->OffsetAt(utc));
        for (qsizetype size = 0; size < bytes.size(); ++size)
            QVERIFY2(!ZoneRules::FromWholeZoneFile(view(size)),
                     qPrintable(QStringLiteral("cut after %1 bytes").arg(size)));
    }
};

QTEST_GUILESS_MAIN(ZoneRulesTest)
#include "ZoneRulesTest.moc"
