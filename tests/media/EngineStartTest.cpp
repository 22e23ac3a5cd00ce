// The media engine costs nothing until the first Open: a bar that is made and
// shown starts no GStreamer, loads none of its plugins, starts none of its
// threads and opens no media device. Its own program, so that no earlier test
// has started the engine.

#include "MediaFixtures.h"

#include "media/MediaDevice.h"
#include "media/TMediaPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Whether a plugin of the engine is loaded: the engine loads its core
// elements as it starts.
bool GStreamerStarted()
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("/gstreamer-1.0/libgst");
}

int Threads()
{
    return static_cast<int>(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class EngineStartTest : public QObject {
    Q_OBJECT

private slots:
    void engineLoadsAtTheFirstOpen()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads the loaded libraries from /proc/self/maps");
#endif
        TMediaPlayer bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(!GStreamerStarted());
        QVERIFY(!bar.findChild<MediaDevice*>());
        const int threadsIdle = Threads();
        QCoreApplication::processEvents();
        QCOMPARE(Threads(), threadsIdle);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        bar.SetFileName(WriteFile(dir.filePath("tone.wav"), ToneWav(300)));
        bar.Open();
        QVERIFY(GStreamerStarted());
        QVERIFY(bar.findChild<MediaDevice*>());
    }
};

QTEST_MAIN(EngineStartTest)
#include "EngineStartTest.moc"
