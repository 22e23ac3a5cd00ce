// The media gadget in the real window on a real X display (Xvfb): a video
// and a sound file opened, played, stepped and closed, so that the sanitizer
// suite covers the window system's side of the video path too (frames from
// the engine's threads, the video window, painting).

#include "MediaFixtures.h"

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"
#include "tests/support/DesktrioTestMain.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using PlayState = TMediaPlayer::PlayState;

class MediaOnDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void videoThenSoundInTheWindow()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "run it on an X display");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString video = WriteFile(dir.filePath("video.avi"), MotionJpegAvi({320, 180}, 25, 25));
        const QString sound = WriteFile(dir.filePath("sound.wav"), ToneWav(400));

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TMediaPlayer& bar = *form.MediaPlayer1;

        bar.SetFileName(video);
        bar.Open();
        QPointer<VideoWindow> window = bar.findChild<VideoWindow*>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(!window->Picture().isNull());  // the first frame, before any command
        QCOMPARE(window->Picture().size(), QSize(320, 180));
        bar.Play();
        QTRY_COMPARE(bar.State(), PlayState::Stopped);  // played to its end
        for (int click = 0; click < 12; ++click)
            click % 3 == 2 ? bar.Back() : bar.Step();
        QCOMPARE(bar.Position(), 400);
        // Frame 10 of the fixture, grey 50 (JPEG gives or takes a little).
        QTRY_VERIFY(std::abs(qGray(window->Picture().pixel(1, 90)) - 50) <= 6);

        bar.SetFileName(sound);
        bar.Open();
        QVERIFY(!window);
        bar.Play();
        QCOMPARE(bar.State(), PlayState::Playing);
        QTRY_COMPARE(bar.State(), PlayState::Stopped);
        QCOMPARE(bar.Position(), bar.Length());
    }
};

DESKTRIO_TEST_MAIN(MediaOnDisplayTest)
#include "MediaOnDisplayTest.moc"
