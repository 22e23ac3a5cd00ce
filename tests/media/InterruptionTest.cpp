// A file that stops playing before its end, from outside: a stream on a
// loopback HTTP server cut off, a file cut short on the disk, a file
// rewritten with other bytes while it plays. The bar then says where the
// playing got to, and every usable button does what it says.

#include "MediaFixtures.h"

#include "media/EMCIDeviceError.h"
#include "media/TMediaPlayer.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

#include <unistd.h>

using PlayState = TMediaPlayer::PlayState;

namespace {

QString UsableButtons(const TMediaPlayer& bar)
{
    QStringList names;
    for (const QAbstractButton* button : bar.findChildren<QAbstractButton*>())
        if (button->isEnabled())
            names << button->accessibleName();
    return names.join(QLatin1Char(' '));
}

// 125 frames of the engine's test picture, 160 x 90 at 30 a second (4,166
// ms), as VP8 in WebM, written with the engine's own encoder.
QByteArray WebmVideo(const QString& path)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    const QByteArray description = "videotestsrc num-buffers=125 ! video/x-raw,width=160,height=90 ! vp8enc ! webmmux"
                                   " ! filesink location=\""
        + QFile::encodeName(path) + "\"";
    GstElement* pipeline = gst_parse_launch(description.constData(), nullptr);
    if (!pipeline)
        qFatal("cannot make the WebM video");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool written = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    QFile file(path);
    if (!written || !file.open(QIODevice::ReadOnly))
        qFatal("cannot make the WebM video");
    return file.readAll();
}

} // namespace

class InterruptionTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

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
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // A 10-second sound whose server cuts the connection after about 2.5
    // seconds of it and refuses to serve it again: the playing stops where
    // the sound ran out, which the bar says, and once the server is back,
    // Play plays.
    void streamCutOff()
    {
        constexpr int kBytesPerSecond = 16000;  // of ToneWav's sound
        LoopbackHttpServer server(ToneWav(10000));
        server.SetPace(0, 2 * kBytesPerSecond);
        server.CutAt(44 + 5 * kBytesPerSecond / 2);
        const QString playlist =
            WriteFile(dir_.filePath("cut.m3u8"), OneSegmentPlaylist(server.Url("tone.wav"), 10));
        TMediaPlayer bar;
        OpenFile(bar, playlist);
        QCOMPARE(bar.Length(), 10000);
        bar.Play();
        QTRY_COMPARE_WITH_TIMEOUT(bar.State(), PlayState::Stopped, 20000);
        const qint64 reached = bar.Position();
        QVERIFY2(reached >= 1500 && reached <= 3500, qPrintable(QString::number(reached)));
        QCOMPARE(bar.Length(), reached);
        QCOMPARE(UsableButtons(bar), QString("Play Next Previous"));

        server.SetAnswer(LoopbackHttpServer::Answer::Serve);
        bar.Play();
        QCOMPARE(bar.State(), PlayState::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(bar.Position() >= 1000, 10000);
        guint major = 0, minor = 0, micro = 0, nano = 0;
        gst_version(&major, &minor, &micro, &nano);
        if (major == 1 && minor >= 26)
            QEXPECT_FAIL("", "the HTTP Live Streaming demuxer of GStreamer 1.26 ends a stream played again, after it "
                             "was cut off, a second or so in", Abort);
        QCOMPARE(bar.State(), PlayState::Playing);
    }

    // Cut to a third while it plays: the playing ends there.
    void fileCutShort()
    {
        const QString path = WriteFile(dir_.filePath("short.wav"), ToneWav(6000));
        TMediaPlayer bar;
        OpenFile(bar, path);
        bar.Play();
        QTRY_VERIFY(bar.Position() >= 300);
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 44 + 32000), 0);  // 2 s of the 6
        QTRY_COMPARE_WITH_TIMEOUT(bar.State(), PlayState::Stopped, 10000);
        QCOMPARE(bar.Position(), bar.Length());
        QVERIFY2(bar.Position() >= 1900 && bar.Position() <= 2100, qPrintable(QString::number(bar.Position())));
        QCOMPARE(UsableButtons(bar), QString("Play Next Previous"));
        bar.Play();  // at the end: from the start
        QTRY_VERIFY(bar.Position() >= 300);
    }

    // Rewritten with other bytes while it plays, from a third of the way on,
    // the video cannot be read on: it stops where it got to, not at its end,
    // and once the file is mended, Play plays on from there.
    void fileRewrittenWhilePlaying()
    {
        const QString path = dir_.filePath("video.webm");
        const QByteArray video = WebmVideo(path);
        TMediaPlayer bar;
        OpenFile(bar, path);
        const qint64 length = bar.Length();
        QCOMPARE(length, 4166);
        bar.Play();
        QTRY_VERIFY(bar.Position() >= 500);
        QByteArray garbage(static_cast<int>(video.size() / 2), '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 7919) % 251);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(video.size() / 3));
            QCOMPARE(file.write(garbage), garbage.size());
        }
        QTRY_COMPARE_WITH_TIMEOUT(bar.State(), PlayState::Stopped, 10000);
        const qint64 reached = bar.Position();
        QVERIFY2(reached >= 500 && reached < length, qPrintable(QString::number(reached)));
        // The engine tells what it cannot read either as an error (the
        // Matroska demuxer of GStreamer 1.22): the length stays, and Play
        // plays on from where it stopped; or as the end of the media (that
        // of 1.26, which skips what it cannot read): the length is where it
        // ended, and Play plays from the start.
        const bool endedThere = bar.Length() == reached;
        if (!endedThere) {
            QCOMPARE(bar.Length(), length);
            QCOMPARE(UsableButtons(bar), QString("Play Next Previous Step Back"));
        }

        WriteFile(path, video);
        bar.Play();
        QCOMPARE(bar.State(), PlayState::Playing);
        const qint64 from = endedThere ? 0 : reached;
        QVERIFY(bar.Position() >= from);
        QTRY_VERIFY_WITH_TIMEOUT(bar.Position() >= from + 500, 10000);
        QCOMPARE(bar.State(), PlayState::Playing);
    }
};

QTEST_MAIN(InterruptionTest)
#include "InterruptionTest.moc"
