// Whether memory comes back when files are closed: the program's private
// memory (RssAnon) before an H.264 video is opened and after it has played
// and been closed, at 640 x 360 and at 1920 x 1080, each opened ten times
// (goal: within 10 MB of before the first open, every time); then over 300
// opens of good and bad files, from the 30th to the 300th (goal: flat,
// within 10 MB). With the system's GStreamer plugins, as users have them:
// the videos are written for the run with x264enc.
//
//   tests/support/run-on-display x11 build/release/bench/media/open_memory

#include "mainwindow/Unit1.h"
#include "media/EMCIDeviceError.h"
#include "media/TMediaPlayer.h"
#include "shell/TApplication.h"
#include "tests/media/MediaFixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

constexpr long long kGoalKiB = 10 * 1024;

// Opens name, plays a good file for a moment, and closes it.
void OpenAndClose(TMediaPlayer& bar, const QString& name, int playMs)
{
    bar.SetFileName(name);
    try {
        bar.Open();
        bar.Play();
        QTest::qWait(playMs);
    } catch (const EMCIDeviceError&) {
    }
    bar.Close();
    QTest::qWait(100);  // the pipeline goes on the engine's threads
}

} // namespace

int main(int argc, char** argv)
{
    for (const char* name : {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH_1_0", "GST_REGISTRY_1_0"})
        unsetenv(name);
    TApplication application(argc, argv);
    application.Initialize();
    TForm1 form;
    form.show();
    TMediaPlayer& bar = *form.MediaPlayer1;

    QTemporaryDir folder;
    const QString video = WriteFile(folder.filePath("video.avi"), MotionJpegAvi({640, 360}, 100, 25));
    const QString pipe = folder.filePath("pipe.ogg");
    mkfifo(QFile::encodeName(pipe).constData(), 0600);
    QByteArray garbage(4000, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) % 251);
    const QStringList files{
        video,
        WriteFile(folder.filePath("tone.wav"), ToneWav(1000)),
        WriteFile(folder.filePath("silence.mp3"), SilentMp3(40)),
        WriteFile(folder.filePath("garbage.mp3"), garbage),
        folder.filePath("missing.wav"),
        pipe,
        WriteFile(folder.filePath("list.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                                                    + QUrl::fromLocalFile(pipe).toEncoded() + "\n#EXT-X-ENDLIST\n"),
    };

    // Once each, so that the engine has started and loaded what it needs.
    for (const QString& file : files)
        OpenAndClose(bar, file, 100);

    bool met = true;
    struct Video {
        const char* name;
        int width, height, kbitPerSecond;
    };
    for (const Video& v : {Video{"640x360", 640, 360, 1000}, Video{"1920x1080", 1920, 1080, 5000}}) {
        const QString h264 = WriteH264Mp4(folder.filePath(QStringLiteral("%1.mp4").arg(v.name)), {v.width, v.height},
                                          150, v.kbitPerSecond);
        if (h264.isEmpty()) {
            std::fprintf(stderr, "cannot write the H.264 video (gst-launch-1.0 with x264enc and mp4mux)\n");
            return 2;
        }
        const long long before = PrivateMemoryKiB();
        long long worst = 0;
        std::printf("H.264 %s, RssAnon after each close against %lld KiB before the first open:", v.name, before);
        for (int open = 1; open <= 10; ++open) {
            OpenAndClose(bar, h264, 2000);
            QTest::qWait(500);
            const long long kept = PrivateMemoryKiB() - before;
            std::printf(" %+lld", kept);
            worst = std::max(worst, std::llabs(kept));
        }
        std::printf(" KiB (goal within %lld): %s\n", kGoalKiB, worst <= kGoalKiB ? "met" : "NOT MET");
        met = met && worst <= kGoalKiB;
    }

    const long long beforeVideo = PrivateMemoryKiB();
    OpenAndClose(bar, video, 2000);
    QTest::qWait(1000);
    const long long afterVideo = PrivateMemoryKiB();

    long long at30 = 0;
    for (int open = 1; open <= 300; ++open) {
        OpenAndClose(bar, files[open % files.size()], 50);
        if (open == 30)
            at30 = PrivateMemoryKiB();
    }
    QTest::qWait(1000);
    const long long at300 = PrivateMemoryKiB();

    const long long videoKept = afterVideo - beforeVideo;
    const long long growth = at300 - at30;
    std::printf("RssAnon before a motion-JPEG video %lld KiB, after it played and closed %lld KiB: %+lld KiB (goal "
                "within %lld): %s\n",
                beforeVideo, afterVideo, videoKept, kGoalKiB, std::llabs(videoKept) <= kGoalKiB ? "met" : "NOT MET");
    std::printf("RssAnon after 30 opens %lld KiB, after 300 %lld KiB: %+lld KiB (goal within %lld): %s\n", at30,
                at300, growth, kGoalKiB, std::llabs(growth) <= kGoalKiB ? "met" : "NOT MET");
    return met && std::llabs(videoKept) <= kGoalKiB && std::llabs(growth) <= kGoalKiB ? 0 : 1;
}
