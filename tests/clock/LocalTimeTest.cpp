// The clock's local time following its zone file: the file that TZ names is
// the one read and watched, changes beside it wake nothing, a replaced file
// or folder is followed, and no reading falls back to UTC while a new file
// is being written.

#include "clock/LocalTime.h"
#include "clock/TimeOfDay.h"
#include "mainwindow/Unit1.h"
#include "shell/TLabel.h"
#include "tests/support/DesktrioTestMain.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ZoneFileBytes(const char* zone)
{
    QFile file(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no zone file for %s", zone);
    return file.readAll();
}

// Writes `bytes` into the file at `path` in place: the same file, if there is
// one, truncated and written again.
void WriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void Rename(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        qFatal("cannot rename %s to %s", qPrintable(from), qPrintable(to));
}

// Puts the zone at `path` as tools do: 'm' writes it beside and renames it
// over (as tzdata's installer and cp to a temporary name do), 'w' writes it
// in place, 'l' makes a link to the system's zone beside and renames it over
// (ln -sf).
void ReplaceZone(const QString& path, const char* zone, char how)
{
    const QString beside = path + QStringLiteral(".new");
    switch (how) {
    case 'm':
        WriteInPlace(beside, ZoneFileBytes(zone));
        Rename(beside, path);
        break;
    case 'w':
        WriteInPlace(path, ZoneFileBytes(zone));
        break;
    case 'l':
        if (!QFile::link(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone), beside))
            qFatal("cannot link %s", qPrintable(beside));
        Rename(beside, path);
        break;
    default:
        qFatal("no such replacement: %c", how);
    }
}

// Seconds east of UTC of the zones the tests switch between, none of which
// keeps daylight-saving time.
int OffsetSeconds(const char* zone)
{
    constexpr int kHour = 3600;
    if (qstrcmp(zone, "Asia/Tokyo") == 0)
        return 9 * kHour;
    if (qstrcmp(zone, "Asia/Kolkata") == 0)
        return 5 * kHour + 30 * 60;
    if (qstrcmp(zone, "Pacific/Kiritimati") == 0)
        return 14 * kHour;
    if (qstrcmp(zone, "Etc/GMT+3") == 0)
        return -3 * kHour;
    if (qstrcmp(zone, "Etc/UTC") == 0)
        return 0;
    qFatal("no offset for %s", zone);
}

// Whether `reading` is the time of day in the zone now, give or take the
// second that may turn between it and the reading of UTC here.
bool IsTimeIn(const QTime& reading, const char* zone)
{
    constexpr int kSecondsPerDay = 86400;
    const int utc = QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay() / 1000;
    const int expected = (utc + OffsetSeconds(zone) + kSecondsPerDay) % kSecondsPerDay;
    const int shown = reading.msecsSinceStartOfDay() / 1000;
    const int difference = (shown - expected + kSecondsPerDay) % kSecondsPerDay;
    return difference <= 1 || difference >= kSecondsPerDay - 1;
}

// Sets an environment variable (a null value: unsets it) for the life of
// the object, and the C library's zone with it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
        tzset();
    }
    ~ScopedEnvironment()
    {
        if (wasSet_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
        tzset();
    }

private:
    const char* name_;
    QByteArray saved_;
    bool wasSet_;
};

// Wake-ups a thread waiting in its event loop may have of its own.
#if defined(DESKTRIO_TESTS_EMULATED)
constexpr long long kSpareWakeups = 30;
#else
constexpr long long kSpareWakeups = 5;
#endif

// The times the calling thread went to sleep and was woken again.
long long WakeupsOfThisThread()
{
    std::ifstream status("/proc/thread-self/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    }
    qFatal("no voluntary_ctxt_switches in /proc/thread-self/status");
}

// Counts the openings of one entry of a folder, by anyone.
class OpeningCounter {
public:
    OpeningCounter(const QString& folder, const QString& name)
        : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(QFile::encodeName(name))
    {
        if (inotify_ < 0 || inotify_add_watch(inotify_, QFile::encodeName(folder).constData(), IN_OPEN) < 0)
            qFatal("cannot watch %s", qPrintable(folder));
    }
    ~OpeningCounter() { close(inotify_); }

    int Count()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t size = 0;
        while ((size = read(inotify_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name)
                    ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count_;
    }

private:
    int inotify_;
    QByteArray name_;
    int count_ = 0;
};

}  // namespace

class LocalTimeTest : public QObject {
    Q_OBJECT

private slots:
    // The zone file that TZ names, by a name under TZDIR or by its path, is
    // the one read and the one followed when a tool replaces it.
    void theNamedZoneFileIsFollowed_data()
    {
        QTest::addColumn<QString>("tz");  // %1: the zone directory
        QTest::addColumn<bool>("underTzdir");
        QTest::addColumn<char>("how");
        QTest::newRow("a name under TZDIR, renamed over") << "Custom/Zone" << true << 'm';
        QTest::newRow("a name with a colon under TZDIR, written in place") << ":Custom/Zone" << true << 'w';
        QTest::newRow("a name under TZDIR, linked anew") << "Custom/Zone" << true << 'l';
        QTest::newRow("a path, renamed over") << ":%1/Custom/Zone" << false << 'm';
        QTest::newRow("a path without a colon, written in place") << "%1/Custom/Zone" << false << 'w';
        // etc/localtime is a link to "../Custom/Zone", as /etc/localtime may
        // be to "../usr/share/zoneinfo/...": an upgrade replaces the zone.
        QTest::newRow("a link to the zone file, the file renamed over") << ":%1/etc/localtime" << false << 'm';
        QTest::newRow("a link to the zone file, the file written in place") << "%1/etc/localtime" << false << 'w';
    }

    void theNamedZoneFileIsFollowed()
    {
        QFETCH(QString, tz);
        QFETCH(bool, underTzdir);
        QFETCH(char, how);
        QTemporaryDir zones;
        QVERIFY(zones.isValid());
        QVERIFY(QDir(zones.path()).mkpath(QStringLiteral("Custom")));
        const QString zoneFile = zones.filePath(QStringLiteral("Custom/Zone"));
        WriteInPlace(zoneFile, ZoneFileBytes("Asia/Tokyo"));
        QVERIFY(QDir(zones.path()).mkpath(QStringLiteral("etc")));
        QVERIFY(symlink("../Custom/Zone", QFile::encodeName(zones.filePath(QStringLiteral("etc/localtime")))) == 0);
        const ScopedEnvironment tzdir("TZDIR", underTzdir ? QFile::encodeName(zones.path()) : QByteArray());
        const QString tzValue = QString(tz).replace(QStringLiteral("%1"), zones.path());
        const ScopedEnvironment tzVariable("TZ", QFile::encodeName(tzValue));

        LocalTime localTime;
        QVERIFY(IsTimeIn(localTime.Now(), "Asia/Tokyo"));
        ReplaceZone(zoneFile, "Pacific/Kiritimati", how);
        QTRY_VERIFY(IsTimeIn(localTime.Now(), "Pacific/Kiritimati"));
    }

    // Other programs change the entries beside the zone file all the time (a
    // network client renames resolv.conf over in /etc): none of it wakes the
    // clock's thread or opens the zone file. The changes come from another
    // thread, 2 ms apart, while the clock's thread waits in its event loop.
    void changesBesideTheZoneFileWakeNothing_data()
    {
        QTest::addColumn<char>("change");
        QTest::newRow("an entry renamed over another") << 'm';
        QTest::newRow("an entry made and removed") << 'c';
        QTest::newRow("an entry's attributes changed") << 'a';
        QTest::newRow("an entry written") << 'w';
    }

    void changesBesideTheZoneFileWakeNothing()
    {
        QFETCH(char, change);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString zoneFile = folder.filePath(QStringLiteral("zone"));
        WriteInPlace(zoneFile, ZoneFileBytes("Asia/Tokyo"));
        const QByteArray other = QFile::encodeName(folder.filePath(QStringLiteral("resolv.conf")));
        const QByteArray otherNew = other + ".new";
        WriteInPlace(QFile::decodeName(other), "nameserver 127.0.0.1\n");
        const ScopedEnvironment tzdir("TZDIR", QByteArray());
        const ScopedEnvironment tz("TZ", ":" + QFile::encodeName(zoneFile));

        LocalTime localTime;
        QSignalSpy reloaded(&localTime, &LocalTime::ZoneReloaded);
        OpeningCounter openings(folder.path(), QStringLiteral("zone"));
        QEventLoop loop;
        const long long wakeupsBefore = WakeupsOfThisThread();
        std::thread changer([&] {
            for (int i = 0; i < 100; ++i) {
                switch (change) {
                case 'm':
                    if (std::FILE* file = std::fopen(otherNew.constData(), "w"))
                        std::fclose(file);
                    std::rename(otherNew.constData(), other.constData());
                    break;
                case 'c':
                    if (std::FILE* file = std::fopen(otherNew.constData(), "w"))
                        std::fclose(file);
                    std::remove(otherNew.constData());
                    break;
                case 'a':
                    chmod(other.constData(), i % 2 == 0 ? 0600 : 0644);
                    break;
                case 'w':
                    if (std::FILE* file = std::fopen(other.constData(), "a")) {
                        std::fputs("search example.org\n", file);
                        std::fclose(file);
                    }
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        const long long wakeups = WakeupsOfThisThread() - wakeupsBefore;
        changer.join();

        // A change of the zone file itself is followed: the watch is alive,
        // and what the changes above may have queued is handled before it.
        ReplaceZone(zoneFile, "Pacific/Kiritimati", 'm');
        QTRY_VERIFY(IsTimeIn(localTime.Now(), "Pacific/Kiritimati"));
        // The one that ended the loop, and a few to spare for the event loop's
        // own. Under qemu-user the thread also wakes for the emulator's own
        // work (8 and 13 times have been seen); a watch that followed the
        // changes would wake about 100 times.
        QVERIFY2(wakeups <= kSpareWakeups, qPrintable(QStringLiteral("%1 wake-ups").arg(wakeups)));
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(openings.Count(), 1);
    }

    // A zone folder replaced as a whole (TZ=/dir/zone, /dir moved away or
    // removed, a new /dir with a zone file in it) is followed each time.
    void aReplacedZoneFolderIsFollowed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("moved away, a new one made, the zone written in it") << "move";
        QTest::newRow("moved away, a new one made, the zone renamed into it") << "move, rename";
        QTest::newRow("a new one made beside it, renamed into its place") << "beside";
        QTest::newRow("removed, a new one made") << "remove";
    }

    void aReplacedZoneFolderIsFollowed()
    {
        QFETCH(QString, how);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QDir baseDir(base.path());
        QVERIFY(baseDir.mkdir(QStringLiteral("zones")));
        const QString folder = base.filePath(QStringLiteral("zones"));
        const QString zoneFile = folder + QStringLiteral("/zone");
        WriteInPlace(zoneFile, ZoneFileBytes("Asia/Tokyo"));
        const ScopedEnvironment tzdir("TZDIR", QByteArray());
        const ScopedEnvironment tz("TZ", ":" + QFile::encodeName(zoneFile));

        LocalTime localTime;
        QVERIFY(IsTimeIn(localTime.Now(), "Asia/Tokyo"));
        int round = 0;
        for (const char* zone : {"Pacific/Kiritimati", "Etc/GMT+3"}) {
            const QString away = folder + QStringLiteral(".old%1").arg(++round);
            if (how == QLatin1String("move")) {
                Rename(folder, away);
                QVERIFY(baseDir.mkdir(QStringLiteral("zones")));
                WriteInPlace(zoneFile, ZoneFileBytes(zone));
            } else if (how == QLatin1String("move, rename")) {
                Rename(folder, away);
                QVERIFY(baseDir.mkdir(QStringLiteral("zones")));
                WriteInPlace(base.filePath(QStringLiteral("zone.new")), ZoneFileBytes(zone));
                Rename(base.filePath(QStringLiteral("zone.new")), zoneFile);
            } else if (how == QLatin1String("beside")) {
                QVERIFY(baseDir.mkdir(QStringLiteral("zones.new")));
                WriteInPlace(base.filePath(QStringLiteral("zones.new/zone")), ZoneFileBytes(zone));
                Rename(folder, away);
                Rename(base.filePath(QStringLiteral("zones.new")), folder);
            } else {
                QVERIFY(QDir(folder).removeRecursively());
                QVERIFY(baseDir.mkdir(QStringLiteral("zones")));
                WriteInPlace(zoneFile, ZoneFileBytes(zone));
            }
            QTRY_VERIFY2(IsTimeIn(localTime.Now(), zone), zone);
        }
    }

    // While the zone file is missing, empty or partly written, the readings,
    // taken every 10 ms as the window's tick takes them, stay in the zone
    // read last; once the new file is whole, they are in its zone.
    void noReadingFallsBackWhileTheZoneFileIsRewritten_data()
    {
        QTest::addColumn<QString>("steps");
        // One step every third reading: r remove, e make it empty (in place),
        // h write the first half of the new zone in place, c write all of it
        // but its last two bytes in place (its rule text "IST-5:30\n", in
        // force now, reads "IST-5:3"), a append the rest, w write the whole
        // new zone in place, . nothing.
        QTest::newRow("removed, then written (rm; cp)") << "rw";
        QTest::newRow("removed, missing for a while, then written") << "r.....w";
        QTest::newRow("removed, made empty, written in halves") << "reha";
        QTest::newRow("emptied in place, written in halves") << "eha";
        QTest::newRow("written in place but its last bytes, then the rest") << "ca";
        QTest::newRow("removed, written but its last bytes, then the rest") << "rca";
    }

    void noReadingFallsBackWhileTheZoneFileIsRewritten()
    {
        QFETCH(QString, steps);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString zoneFile = folder.filePath(QStringLiteral("zone"));
        WriteInPlace(zoneFile, ZoneFileBytes("Asia/Tokyo"));
        const QByteArray next = ZoneFileBytes("Asia/Kolkata");
        const ScopedEnvironment tzdir("TZDIR", QByteArray());
        const ScopedEnvironment tz("TZ", ":" + QFile::encodeName(zoneFile));
        LocalTime localTime;
        QVERIFY(IsTimeIn(localTime.Now(), "Asia/Tokyo"));

        // Each tick reads the time; every third one then takes the next step,
        // so two readings fall between steps, whatever the load.
        QStringList strayReadings;
        int readings = 0;
        qsizetype done = 0;
        QTimer ticks;
        ticks.setInterval(10);
        connect(&ticks, &QTimer::timeout, this, [&] {
            const QTime reading = localTime.Now();
            if (!IsTimeIn(reading, "Asia/Tokyo") && !IsTimeIn(reading, "Asia/Kolkata"))
                strayReadings << reading.toString(QStringLiteral("HH:mm:ss.zzz"));
            if (++readings % 3 != 0 || done == steps.size())
                return;
            switch (steps[done++].toLatin1()) {
            case 'r':
                QFile::remove(zoneFile);
                break;
            case 'e':
                WriteInPlace(zoneFile, QByteArray());
                break;
            case 'h':
                WriteInPlace(zoneFile, next.left(next.size() / 2));
                break;
            case 'c':
                WriteInPlace(zoneFile, next.left(next.size() - 2));
                break;
            case 'a': {
                QFile file(zoneFile);
                if (!file.open(QIODevice::Append) || file.write(next.mid(file.size())) <= 0)
                    qFatal("cannot append to %s", qPrintable(zoneFile));
                break;
            }
            case 'w':
                WriteInPlace(zoneFile, next);
                break;
            }
        });
        ticks.start();
        QTRY_VERIFY(done == steps.size() && IsTimeIn(localTime.Now(), "Asia/Kolkata"));
        QVERIFY2(strayReadings.isEmpty(), qPrintable(strayReadings.join(QStringLiteral(", "))));
    }

    // A reload takes the new zone: the next reading is in it, hours apart.
    void readingsFollowTheReloadedZone()
    {
        const QByteArray savedTz = qgetenv("TZ");
        LocalTime localTime;

        auto shownMatchesUtcPlus = [&](const char* tz, int offsetHours) {
            qputenv("TZ", tz);
            localTime.ReloadZone();
            const int expected = (QDateTime::currentDateTimeUtc().time().hour() + offsetHours + 24) % 24;
            return localTime.Now().hour() == expected;
        };
        // Retried in the rare case that an hour turns between the two readings.
        QTRY_VERIFY(shownMatchesUtcPlus("UTC", 0));
        QTRY_VERIFY(shownMatchesUtcPlus("Etc/GMT-5", 5));
        QTRY_VERIFY(shownMatchesUtcPlus("Etc/GMT+3", -3));

        if (savedTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedTz);
        localTime.ReloadZone();
    }

    // However a tool replaces the zone file, the window's clock shows the zone
    // that the file names within a second or two of the last change, also
    // when a reload ran while the file was missing, empty or half written.
    void zoneFileReplacementsConverge_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Steps: r remove, e create or empty it in place, w write the new
        // zone in place, o write a third zone in place, m rename a new file
        // over it, l make it a new link to the new zone, p a pause of 300 ms
        // in which the clock ticks and reloads.
        QTest::newRow("removed, then written (cp --remove-destination)") << "rw" << "Etc/UTC" << "Asia/Tokyo";
        QTest::newRow("removed, then written after a pause (rm; cp)") << "rpw" << "Asia/Tokyo" << "Etc/UTC";
        QTest::newRow("removed, empty for a while, then written") << "rpepw" << "Etc/UTC" << "Asia/Tokyo";
        QTest::newRow("emptied in place for a while, then written") << "epw" << "Asia/Tokyo" << "Etc/UTC";
        QTest::newRow("rewritten in place twice in a second") << "opw" << "Etc/UTC" << "Asia/Tokyo";
        QTest::newRow("another zone renamed over it") << "m" << "Asia/Tokyo" << "Etc/GMT+3";
        QTest::newRow("linked anew (ln -sf)") << "rl" << "Etc/UTC" << "Etc/GMT+3";
    }

    void zoneFileReplacementsConverge()
    {
        QFETCH(QString, steps);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QByteArray fromZone = from.toLatin1();
        const QByteArray toZone = to.toLatin1();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString zoneFile = dir.filePath(QStringLiteral("localtime"));
        WriteInPlace(zoneFile, ZoneFileBytes(fromZone));
        // The C library and the window read the zone rules from this file.
        const ScopedEnvironment tzdir("TZDIR", QByteArray());
        const ScopedEnvironment tz("TZ", ":" + zoneFile.toLocal8Bit());

        TForm1 form;
        auto showsZone = [&form](const char* zone) {
            const QTime expected = QDateTime::currentDateTimeUtc().time().addSecs(OffsetSeconds(zone));
            const ClockCaptions captions = CaptionsForTime(expected.hour(), expected.minute(), expected.second());
            return form.Label2->text() == QString::fromStdString(captions.meridiem) &&
                   form.Label5->text() == QString::fromStdString(captions.hour);
        };
        QTRY_VERIFY(showsZone(fromZone));

        for (QChar step : steps) {
            switch (step.toLatin1()) {
            case 'r':
                QVERIFY(QFile::remove(zoneFile));
                break;
            case 'e':
                WriteInPlace(zoneFile, QByteArray());
                break;
            case 'w':
                WriteInPlace(zoneFile, ZoneFileBytes(toZone));
                break;
            case 'o':
                WriteInPlace(zoneFile, ZoneFileBytes("Etc/GMT+3"));
                break;
            case 'm': {
                const QString next = dir.filePath(QStringLiteral("localtime.new"));
                WriteInPlace(next, ZoneFileBytes(toZone));
                QVERIFY(std::rename(next.toLocal8Bit().constData(), zoneFile.toLocal8Bit().constData()) == 0);
                break;
            }
            case 'l':
                QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/") + to, zoneFile));
                break;
            case 'p':
                QTest::qWait(300);
                break;
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(showsZone(toZone), 2000);
    }
};

DESKTRIO_TEST_MAIN(LocalTimeTest)
#include "LocalTimeTest.moc"
