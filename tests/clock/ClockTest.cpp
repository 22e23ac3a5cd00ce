// The time-of-day readout, driven through the window's own tick handler.

#include "clock/LocalTime.h"
#include "clock/TimeOfDay.h"
#include "mainwindow/Unit1.h"
#include "shell/TLabel.h"
#include "tests/support/DesktrioTestMain.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <cstdio>
#include <ctime>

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

// Whole hours east of UTC of the zones the tests switch between, none of
// which keeps daylight-saving time.
int OffsetHours(const char* zone)
{
    if (qstrcmp(zone, "Asia/Tokyo") == 0)
        return 9;
    if (qstrcmp(zone, "Etc/GMT+3") == 0)
        return -3;
    return 0;  // Etc/UTC
}

// Sets TZ for the life of the object.
class ScopedTz {
public:
    explicit ScopedTz(const QByteArray& value) : saved_(qgetenv("TZ")), wasSet_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", value);
    }
    ~ScopedTz()
    {
        if (wasSet_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray saved_;
    bool wasSet_;
};

// Counts the paint events of the clock panel and everything in it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* panel)
    {
        panel->installEventFilter(this);
        for (QWidget* child : panel->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheTimeOfDay_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("meridiem");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("second");
        QTest::newRow("midnight") << QTime(0, 0, 0) << "AM" << "0" << "0" << "0";
        QTest::newRow("morning, unpadded") << QTime(9, 5, 3) << "AM" << "9" << "5" << "3";
        QTest::newRow("last morning second") << QTime(11, 59, 59) << "AM" << "11" << "59" << "59";
        QTest::newRow("noon is still AM") << QTime(12, 0, 0) << "AM" << "0" << "0" << "0";
        QTest::newRow("half past noon") << QTime(12, 30, 5) << "AM" << "0" << "30" << "5";
        QTest::newRow("first afternoon hour") << QTime(13, 5, 9) << "PM" << "1" << "5" << "9";
        QTest::newRow("last second of the day") << QTime(23, 59, 59) << "PM" << "11" << "59" << "59";
    }

    void showsTheTimeOfDay()
    {
        QFETCH(QTime, time);
        QFETCH(QString, meridiem);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, second);

        TForm1 form;
        form.Timer1->stop();
        form.SetTimeSource([time] { return time; });
        form.Timer1Timer(form.Timer1);
        QCOMPARE(form.Label2->text(), meridiem);
        QCOMPARE(form.Label5->text(), hour);
        QCOMPARE(form.Label6->text(), minute);
        QCOMPARE(form.Label7->text(), second);
    }

    // When the seconds pass from 59 to 0, the field narrows at the same left
    // edge.
    void oneDigitIsNarrowerThanTwo()
    {
        TForm1 form;
        form.Timer1->stop();
        QTime now(10, 11, 59);
        form.SetTimeSource([&now] { return now; });
        form.Timer1Timer(form.Timer1);
        const QRect twoDigits = form.Label7->geometry();
        now = QTime(10, 12, 0);
        form.Timer1Timer(form.Timer1);
        const QRect oneDigit = form.Label7->geometry();
        QVERIFY(oneDigit.width() < twoDigits.width());
        QCOMPARE(oneDigit.left(), twoDigits.left());
        QCOMPARE(oneDigit.left(), 195);
    }

    // The timer runs the clock once the event loop does: the stored "00"
    // captions give way to the time within the first ticks.
    void theTimerDrivesTheClock()
    {
        TForm1 form;
        form.SetTimeSource([] { return QTime(13, 5, 9); });
        form.show();
        QTRY_COMPARE(form.Label7->text(), QStringLiteral("9"));
        QCOMPARE(form.Label2->text(), QStringLiteral("PM"));
    }

    // 100 ticks a second, but the panel repaints only when a field changes:
    // three simulated seconds of ticks repaint a handful of times, not
    // hundreds.
    void unchangedFieldsAreNotRepainted()
    {
        TForm1 form;
        form.Timer1->stop();
        QTime now(10, 20, 30);
        form.SetTimeSource([&now] { return now; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Timer1Timer(form.Timer1);
        QCoreApplication::processEvents();

        PaintCounter counter(form.Panel2);
        for (int tick = 0; tick < 300; ++tick) {
            now = now.addMSecs(10);
            form.Timer1Timer(form.Timer1);
            QCoreApplication::processEvents();
        }
        QCOMPARE(form.Label7->text(), QStringLiteral("33"));
        // Each change of the seconds field repaints it and what lies beneath
        // it; 300 ticks that repainted every time would give 300 or more.
        QVERIFY2(counter.paints <= 30, qPrintable(QString::number(counter.paints)));
        QVERIFY(counter.paints >= 3);
    }

    // The zone rules are loaded again as soon as the zone file is replaced,
    // as tools that change the system's time zone do.
    void replacingTheZoneFileReloadsTheZone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString zoneFile = dir.filePath(QStringLiteral("localtime"));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Etc/UTC"), zoneFile));
        LocalTime localTime(zoneFile);
        QSignalSpy reloaded(&localTime, &LocalTime::ZoneReloaded);

        const QString replacement = dir.filePath(QStringLiteral("localtime.new"));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"), replacement));
        QVERIFY(std::rename(replacement.toLocal8Bit().constData(), zoneFile.toLocal8Bit().constData()) == 0);
        QTRY_VERIFY(reloaded.count() >= 1);
    }

    // A reload takes the new zone: the next reading is in it, hours apart.
    void readingsFollowTheReloadedZone()
    {
        const QByteArray savedTz = qgetenv("TZ");
        LocalTime localTime(QStringLiteral("/etc/localtime"));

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
        ScopedTz tz(":" + zoneFile.toLocal8Bit());
        QCOMPARE(LocalTime::ZoneFile(), zoneFile);

        TForm1 form;
        auto showsZone = [&form](const char* zone) {
            const QTime expected = QDateTime::currentDateTimeUtc().time().addSecs(OffsetHours(zone) * 3600);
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

DESKTRIO_TEST_MAIN(ClockTest)
#include "ClockTest.moc"
