// Memory comes back when a video is closed: the process's private memory
// (RssAnon) after an H.264 video has played and been closed is within 10 MB of
// what it was before the video was first opened, at every one of several
// opens. A 1080p video's decoder threads free tens of megabytes of frames that
// the C library's allocator would otherwise keep in per-thread pools.
// Played with the system's decoders (H.264 as users have it), the videos
// written for the test by the system's encoder.
//
// The threads that run before any video is opened (the test runner's, the
// window system's) allocate from the main heap as well: a heap of their own
// would be handed on to the decoders' threads, and its free top is what the
// allocator does not give back.

#include "MediaFixtures.h"

#include "media/EMCIDeviceError.h"
#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

constexpr long long kKeptKiB = 10 * 1024;

// Whether address lies in the main heap, the one the program break grows.
bool InMainHeap(const void* address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (!line.endsWith("[heap]"))
            continue;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        return range.size() == 2 && at >= range[0].toULongLong(nullptr, 16) && at < range[1].toULongLong(nullptr, 16);
    }
    return false;
}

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

    // Before any video is opened, as the window system's threads are.
    void aThreadStartedFirstAllocatesFromTheMainHeap()
    {
        void* block = nullptr;
        std::thread([&block] { block = std::malloc(256); }).join();
        const bool inMainHeap = InMainHeap(block);
        std::free(block);
        QVERIFY2(inMainHeap, "a new thread's first block is not in the main heap: it has a heap of its own");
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
        // The engine started, and the decoder's libraries loaded, by a small
        // video of the same kind first: what they take is taken once.
        const QString small = WriteH264Mp4(dir_.filePath("small.mp4"), {160, 90}, 10, 200);
        QVERIFY(!small.isEmpty());
        bar.SetFileName(small);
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
