// The media engine costs nothing until the first Open: a bar that is made and
// shown loads no GStreamer library and opens no media device. Its own program,
// so that no earlier test has loaded the engine.

#include "MediaFixtures.h"

#include "media/MediaDevice.h"
#include "media/TMediaPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool GStreamerLoaded()
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("libgstreamer-1.0");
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
        QVERIFY(!GStreamerLoaded());
        QVERIFY(!bar.findChild<MediaDevice*>());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        bar.SetFileName(WriteFile(dir.filePath("tone.wav"), ToneWav(300)));
        bar.Open();
        QVERIFY(GStreamerLoaded());
        QVERIFY(bar.findChild<MediaDevice*>());
    }
};

QTEST_MAIN(EngineStartTest)
#include "EngineStartTest.moc"
