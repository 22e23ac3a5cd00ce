// The transport bar with files the tests write: which buttons are usable,
// what each command does to the position, end of media, keys, the video
// window, and what happens with nothing open.

#include "MediaFixtures.h"

#include "media/EMCIDeviceError.h"
#include "media/MediaDevice.h"
#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using PlayState = TMediaPlayer::PlayState;
using Command = void (TMediaPlayer::*)();

namespace {

// The names of the usable buttons, left to right, as a screen reader says them.
QString UsableButtons(const TMediaPlayer& bar)
{
    QStringList names;
    for (const QAbstractButton* button : bar.findChildren<QAbstractButton*>())
        if (button->isEnabled())
            names << button->accessibleName();
    return names.join(QLatin1Char(' '));
}

QAbstractButton* FindButton(const TMediaPlayer& bar, const QString& name)
{
    for (QAbstractButton* button : bar.findChildren<QAbstractButton*>())
        if (button->accessibleName() == name)
            return button;
    return nullptr;
}

} // namespace

class TransportTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString longTone_;   // does not end while a test clicks
    QString shortTone_;  // ends soon after Play
    QString pictures_;
    QString mp3_;  // compressed, its length only estimated by the engine
    QString movie_;  // 2 s of 160 x 90 motion JPEG

    // A file that fails to open fails the test with the engine's words.
    void OpenFile(TMediaPlayer& bar, const QString& path)
    {
        bar.SetFileName(path);
        try {
            bar.Open();
        } catch (const EMCIDeviceError& failure) {
            QFAIL(failure.what());
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        longTone_ = WriteFile(dir_.filePath("long.wav"), ToneWav(3000));
        shortTone_ = WriteFile(dir_.filePath("short.wav"), ToneWav(300));
        pictures_ = WriteFile(dir_.filePath("pictures.avi"), PictureAvi(10));
        mp3_ = WriteFile(dir_.filePath("silence.mp3"), SilentMp3(40));
        movie_ = WriteFile(dir_.filePath("movie.avi"), MotionJpegAvi({160, 90}, 50, 25));
    }

    void nothingUsableBeforeAFileAndNoEngineMade()
    {
        TMediaPlayer bar;
        bar.show();
        QCOMPARE(bar.State(), PlayState::NoDevice);
        QCOMPARE(UsableButtons(bar), QString());
        QVERIFY(!bar.findChild<MediaDevice*>());

        OpenFile(bar, longTone_);
        QVERIFY(bar.findChild<MediaDevice*>());
    }

    void commandWithNothingOpenThrows_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("Play") << &TMediaPlayer::Play;
        QTest::newRow("Stop") << &TMediaPlayer::Stop;
        QTest::newRow("Next") << &TMediaPlayer::Next;
        QTest::newRow("Prev") << &TMediaPlayer::Prev;
        QTest::newRow("Step") << &TMediaPlayer::Step;
        QTest::newRow("Back") << &TMediaPlayer::Back;
        QTest::newRow("Eject") << &TMediaPlayer::Eject;
    }

    // Never opened, and closed after a file was open.
    void commandWithNothingOpenThrows()
    {
        QFETCH(Command, command);
        TMediaPlayer bar;
        for (int round = 0; round < 2; ++round) {
            try {
                (bar.*command)();
                QFAIL("no EMCIDeviceError");
            } catch (const EMCIDeviceError& failure) {
                QCOMPARE(QString::fromStdString(failure.Message()), QString("No MCI device open"));
            }
            QCOMPARE(bar.State(), PlayState::NoDevice);
            OpenFile(bar, longTone_);
            bar.Close();
        }
    }

    void buttonsFollowTheDevice_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("usable");
        const QString stopped = "Play Next Previous";
        const QString playing = "Stop Next Previous";
        QTest::newRow("sound opened") << false << QStringList{} << stopped;
        QTest::newRow("sound playing") << false << QStringList{"Play"} << playing;
        QTest::newRow("sound stopped") << false << QStringList{"Play", "Stop"} << stopped;
        QTest::newRow("sound next while playing") << false << QStringList{"Play", "Next"} << stopped;
        QTest::newRow("sound previous while playing")
            << false << QStringList{"Play", "Previous"} << stopped;
        QTest::newRow("sound playing again") << false << QStringList{"Play", "Stop", "Play"} << playing;
        QTest::newRow("video opened") << true << QStringList{} << stopped + " Step Back";
        QTest::newRow("video playing") << true << QStringList{"Play"} << playing + " Step Back";
        QTest::newRow("video step while playing")
            << true << QStringList{"Play", "Step"} << stopped + " Step Back";
        QTest::newRow("video back while playing")
            << true << QStringList{"Play", "Back"} << stopped + " Step Back";
    }

    void buttonsFollowTheDevice()
    {
        QFETCH(bool, video);
        QFETCH(QStringList, clicks);
        QFETCH(QString, usable);
        TMediaPlayer bar;
        bar.show();
        OpenFile(bar, video ? pictures_ : longTone_);
        for (const QString& name : clicks) {
            QAbstractButton* button = FindButton(bar, name);
            QVERIFY2(button && button->isEnabled(), qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(UsableButtons(bar), usable);
    }

    void endOfMediaByItselfMakesPlayUsableAndPlayStartsOver()
    {
        TMediaPlayer bar;
        OpenFile(bar, shortTone_);
        QSignalSpy changes(&bar, &TMediaPlayer::PlayStateChanged);
        bar.Play();
        QCOMPARE(bar.State(), PlayState::Playing);
        QTRY_COMPARE(bar.State(), PlayState::Stopped);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).at(0).value<PlayState>(), PlayState::Stopped);
        QCOMPARE(UsableButtons(bar), QString("Play Next Previous"));
        QCOMPARE(bar.Position(), bar.Length());
        bar.Next();
        QCOMPARE(bar.Position(), bar.Length());

        bar.Play();
        QCOMPARE(bar.State(), PlayState::Playing);
        QVERIFY(bar.Position() < bar.Length());
        QTRY_COMPARE(bar.State(), PlayState::Stopped);
    }

    // A constant-rate MP3 has no stated length: the engine learns it while
    // playing. It plays for its whole length, not for a moment.
    void compressedAudioPlaysForItsLength()
    {
        TMediaPlayer bar;
        OpenFile(bar, mp3_);
        QElapsedTimer playing;
        bar.Play();
        playing.start();
        QCOMPARE(bar.State(), PlayState::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(bar.State(), PlayState::Stopped, 5000);
        QVERIFY2(playing.elapsed() >= 800, qPrintable(QString::number(playing.elapsed())));
        QVERIFY(bar.Length() > 900);
    }

    void stopThenPlayContinuesFromThere()
    {
        TMediaPlayer bar;
        OpenFile(bar, longTone_);
        bar.Play();
        QTRY_VERIFY(bar.Position() > 0);
        bar.Stop();
        QCOMPARE(bar.State(), PlayState::Stopped);
        const qint64 stoppedAt = bar.Position();
        QVERIFY(stoppedAt > 0 && stoppedAt < bar.Length());

        bar.Play();
        QCOMPARE(bar.State(), PlayState::Playing);
        QVERIFY(bar.Position() >= stoppedAt);
        QTRY_VERIFY(bar.Position() > stoppedAt);
    }

    void nextAndPrevSeekToTheEnds()
    {
        TMediaPlayer bar;
        OpenFile(bar, longTone_);
        QCOMPARE(bar.Length(), 3000);
        bar.Next();
        QCOMPARE(bar.Position(), bar.Length());
        bar.Play();  // at the end: from the start
        QCOMPARE(bar.State(), PlayState::Playing);
        QVERIFY(bar.Position() < bar.Length());
        bar.Next();
        QCOMPARE(bar.State(), PlayState::Stopped);
        QCOMPARE(bar.Position(), bar.Length());
        bar.Prev();
        QCOMPARE(bar.Position(), 0);
        bar.Play();
        QTRY_VERIFY(bar.Position() > 0);
        bar.Prev();
        QCOMPARE(bar.State(), PlayState::Stopped);
        QCOMPARE(bar.Position(), 0);
    }

    void stepAndBackMoveATenthOfAPicture_data()
    {
        QTest::addColumn<QList<Command>>("commands");
        QTest::addColumn<qint64>("position");
        QTest::newRow("step") << QList<Command>{&TMediaPlayer::Step} << qint64{100};
        QTest::newRow("step step back")
            << QList<Command>{&TMediaPlayer::Step, &TMediaPlayer::Step, &TMediaPlayer::Back}
            << qint64{100};
        QTest::newRow("back stops at the start") << QList<Command>{&TMediaPlayer::Back} << qint64{0};
        QTest::newRow("step at the end starts over")
            << QList<Command>{&TMediaPlayer::Next, &TMediaPlayer::Step} << qint64{100};
        QTest::newRow("back from the end")
            << QList<Command>{&TMediaPlayer::Next, &TMediaPlayer::Back} << qint64{900};
        QTest::newRow("back after the end by itself")
            << QList<Command>{&TMediaPlayer::Play, nullptr, &TMediaPlayer::Back} << qint64{900};
    }

    // nullptr in a list waits for the end of the media.
    void stepAndBackMoveATenthOfAPicture()
    {
        QFETCH(QList<Command>, commands);
        QFETCH(qint64, position);
        TMediaPlayer bar;
        OpenFile(bar, pictures_);
        QCOMPARE(bar.Length(), 1000);
        for (Command command : commands) {
            if (command)
                (bar.*command)();
            else
                QTRY_COMPARE(bar.State(), PlayState::Stopped);
        }
        QTRY_COMPARE(bar.Position(), position);
        QCOMPARE(bar.State(), PlayState::Stopped);
    }

    // Clicks far faster than the engine seeks: each returns at once, the
    // position answers at once where the clicks so far lead, and the engine
    // ends there too, the picture with it.
    void burstOfStepsAndBacksEndsWhereTheClicksSay()
    {
        TMediaPlayer bar;
        bar.show();
        OpenFile(bar, movie_);
        const qint64 length = bar.Length();
        QCOMPARE(length, 2000);
        QAbstractButton* step = FindButton(bar, "Step");
        QAbstractButton* back = FindButton(bar, "Back");
        // Forward past the end (which starts over), then back to the start
        // and on beyond it, then forward again.
        const QString clicks = "SSSSSSSSSSSSBBBBSSBBBBBBBBBBBBBBBSSSBSBSSSSBSSSS";
        qint64 expected = 0;
        for (const QChar click : clicks) {
            if (click == 'S') {
                QTest::mouseClick(step, Qt::LeftButton);
                const qint64 from = expected >= length ? 0 : expected;
                expected = std::min(from + length / 10, length);
            } else {
                QTest::mouseClick(back, Qt::LeftButton);
                expected = std::max<qint64>(expected - length / 10, 0);
            }
            QCOMPARE(bar.Position(), expected);
        }
        QCOMPARE(expected, 1800);
        QCOMPARE(bar.State(), PlayState::Stopped);
        // Frame 45 of 50: its own grey, and the bar at nine tenths across.
        auto* window = bar.findChild<VideoWindow*>();
        const auto greyAt = [window](int x) { return qGray(window->Picture().pixel(x, 45)); };
        // Frames passed on the way may show first; frame 1 is nearly as grey.
        QTRY_VERIFY2(std::abs(greyAt(2) - (40 + 45 * 37 % 180)) <= 8 && greyAt(160 * 45 / 50 + 1) > 230,
                     qPrintable(QString::number(greyAt(2))));
        QCOMPARE(bar.Position(), expected);
    }

    void stepAndBackDoNothingWithoutAPicture()
    {
        TMediaPlayer bar;
        OpenFile(bar, longTone_);
        bar.Play();
        QTRY_VERIFY(bar.Position() > 0);
        bar.Step();
        bar.Back();
        QCOMPARE(bar.State(), PlayState::Playing);
    }

    void secondFileClosesTheFirst()
    {
        TMediaPlayer bar;
        OpenFile(bar, longTone_);
        bar.Play();
        QPointer<MediaDevice> first = bar.findChild<MediaDevice*>();
        QVERIFY(first);
        QTRY_VERIFY(HoldsOpen(longTone_));

        OpenFile(bar, pictures_);
        QVERIFY(!first);
        QCOMPARE(bar.findChildren<MediaDevice*>().size(), 1);
        // The first pipeline is gone too, on the engine's own threads.
        QTRY_VERIFY(!HoldsOpen(longTone_));
        QCOMPARE(bar.FileName(), pictures_);
        QCOMPARE(bar.State(), PlayState::Stopped);
        QCOMPARE(bar.Position(), 0);
        QCOMPARE(bar.Length(), 1000);
    }

    void pictureGetsAWindowThatClosesWithTheFile()
    {
        TMediaPlayer bar;
        OpenFile(bar, longTone_);
        QVERIFY(!bar.findChild<VideoWindow*>());

        OpenFile(bar, pictures_);
        QPointer<VideoWindow> window = bar.findChild<VideoWindow*>();
        QVERIFY(window);
        QVERIFY(window->isWindow());
        QVERIFY(window->isVisible());
        // The fixture's frames get lighter one by one; a tenth of the
        // length is one frame. Halted at the start, the window shows the
        // first frame before any command.
        const auto grey = [&window] { return qGray(window->Picture().pixel(8, 8)); };
        QTRY_VERIFY(!window->Picture().isNull());
        QCOMPARE(grey(), 0);
        bar.Step();
        QTRY_VERIFY(grey() > 0);
        const int first = grey();
        bar.Step();
        QTRY_VERIFY(grey() > first);
        const int second = grey();
        bar.Back();
        QTRY_COMPARE(grey(), first);
        window->close();
        bar.Play();  // brings the picture back
        QVERIFY(window->isVisible());
        QTRY_VERIFY(grey() > second);

        bar.Close();
        QVERIFY(!window);
    }

    // One tab stop; Left and Right move over usable buttons, Space and Enter
    // press, the highlight following Play and Stop as they take turns.
    void keysDriveTheBar()
    {
        QWidget window;
        auto* bar = new TMediaPlayer(&window);
        auto* after = new QLineEdit(&window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(bar);
        column->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        bar->setFocus();
        QTRY_VERIFY(bar->hasFocus());

        OpenFile(*bar, longTone_);
        QTest::keyClick(bar, Qt::Key_Space);
        QCOMPARE(bar->State(), PlayState::Playing);
        QTest::keyClick(bar, Qt::Key_Space);
        QCOMPARE(bar->State(), PlayState::Stopped);
        QTest::keyClick(bar, Qt::Key_Right);  // past the unusable Stop
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(bar->Position(), bar->Length());
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Right);  // nothing usable further right
        QTest::keyClick(bar, Qt::Key_Enter);
        QCOMPARE(bar->Position(), 0);
        QTest::keyClick(bar, Qt::Key_Left);
        QTest::keyClick(bar, Qt::Key_Left);
        QTest::keyClick(bar, Qt::Key_Space);
        QCOMPARE(bar->State(), PlayState::Playing);

        QTest::keyClick(bar, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
    }
};

QTEST_MAIN(TransportTest)
#include "TransportTest.moc"
