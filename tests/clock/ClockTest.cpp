// The time-of-day readout, driven through the window's own tick handler.

#include "mainwindow/Unit1.h"
#include "shell/TLabel.h"
#include "tests/support/DesktrioTestMain.h"

#include <QTimer>
#include <QTest>

namespace {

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
};

DESKTRIO_TEST_MAIN(ClockTest)
#include "ClockTest.moc"
