// Memory comes back when a video is closed: the process's private memory
// (RssAnon) after an H.264 video has played and been closed is within 10 MB of
// what it was before the video was first opened, at every one of several
// opens. A 1080p video's decoder threads free tens of megabytes of frames that
// the C library's allocator would otherwise keep in per-thread pools.
// Played with the system's decoders (H.264 as users have it), the videos
// written for the test by the system's encoder.

#include "MediaFixtures.h"

#include "media/EMCIDeviceError.h"
#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr long long kKeptKiB = 10 * 1024;

} // namespace

class MemoryAfterCloseTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps freed memory on purpose");
#elif defined(DESKTRIO_TESTS_EMULATED)
        QSKIP("under qemu-user the process's private memory holds the emulator's translated code too, "
              "which grows by megabytes with each new path through a decoder");
#endif
        QVERIFY(dir_.isValid());
    }

    void privateMemoryComesBackAtEveryClose_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("640x360") << QSize(640, 360);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    void privateMemoryComesBackAtEveryClose()
    {
        QFETCH(QSize, size);
        const QString video = WriteH264Mp4(dir_.filePath(QStringLiteral("%1.mp4").arg(size.height())), size, 50, 2000);
        QVERIFY2(!video.isEmpty(), "gst-launch-1.0 with x264enc and mp4mux could not write the video");

        TMediaPlayer bar;
        bar.show();
        // The engine started and its plugins loaded, by another file, first.
        bar.SetFileName(WriteFile(dir_.filePath("movie.avi"), MotionJpegAvi({160, 90}, 10, 25)));
        bar.Open();
        bar.Close();
        QTest::qWait(200);
        const long long before = PrivateMemoryKiB();
        QVERIFY(before > 0);

        for (int open = 1; open <= 4; ++open) {
            bar.SetFileName(video);
            try {
                bar.Open();
            } catch (const EMCIDeviceError& failure) {
                QFAIL(failure.what());
            }
            bar.Play();
            auto* window = bar.findChild<VideoWindow*>();
            QVERIFY(window);
            QTRY_VERIFY_WITH_TIMEOUT(!window->Picture().isNull(), 20000);
            QTest::qWait(1000);
            bar.Close();
            // The pipeline goes on the engine's threads, a moment later.
            QTRY_VERIFY2_WITH_TIMEOUT(PrivateMemoryKiB() - before <= kKeptKiB,
                                      qPrintable(QStringLiteral("open %1: %2 KiB kept")
                                                     .arg(open)
                                                     .arg(PrivateMemoryKiB() - before)),
                                      5000);
        }
    }
};

QTEST_MAIN(MemoryAfterCloseTest)
#include "MemoryAfterCloseTest.moc"
