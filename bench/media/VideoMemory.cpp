// Resident memory of the program while a 640 x 360 video plays, against the
// same window idle with nothing open: two copies of the real window run side
// by side, one playing, and their resident memory is sampled over the same
// interval. The goal is at most 60 MB more for the playing one. Also says
// whether either copy mapped an OpenGL driver.
//
//   tests/support/run-on-display x11 build/release/bench/media/video_memory [SECONDS]
//
// The video is written for the run: motion JPEG, 25 frames a second, longer
// than the interval, decoded to planar YUV as most video is.

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "shell/TApplication.h"
#include "tests/media/MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long long kGoalKiB = 60 * 1024;

// The child: the window, and the video playing in it when a file is given.
int RunWindow(int argc, char** argv, const char* video)
{
    TApplication application(argc, argv);
    application.Initialize();
    TForm1 form;
    form.show();
    if (video) {
        form.MediaPlayer1->SetFileName(QString::fromLocal8Bit(video));
        form.MediaPlayer1->Open();
        form.MediaPlayer1->Play();
    }
    return application.exec();
}

pid_t Launch(const char* self, const char* video)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (video)
            execl(self, self, "--window", video, static_cast<char*>(nullptr));
        else
            execl(self, self, "--window", static_cast<char*>(nullptr));
        std::perror(self);
        _exit(127);
    }
    return pid;
}

long long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return 0;
}

bool MapsOpenGlDriver(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("_dri.so") != std::string::npos || line.find("libLLVM") != std::string::npos)
            return true;
    return false;
}

long long Median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--window") == 0)
        return RunWindow(1, argv, argc > 2 ? argv[2] : nullptr);

    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "warning: no display; the figure means little offscreen\n");

    QTemporaryDir folder;
    const QString video = folder.filePath("video.avi");
    {
        const int frames = (seconds + 5) * 25;
        QFile file(video);
        if (!file.open(QIODevice::WriteOnly) || file.write(MotionJpegAvi({640, 360}, frames, 25)) < 0)
            return 2;
    }
    const QByteArray videoName = QFile::encodeName(video);

    const pid_t idle = Launch(argv[0], nullptr);
    const pid_t playing = Launch(argv[0], videoName.constData());
    std::this_thread::sleep_for(std::chrono::seconds(3));  // both up, the video under way

    std::vector<long long> idleKiB;
    std::vector<long long> playingKiB;
    for (int sample = 0; sample < seconds * 4; ++sample) {
        idleKiB.push_back(ResidentKiB(idle));
        playingKiB.push_back(ResidentKiB(playing));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const bool idleGl = MapsOpenGlDriver(idle);
    const bool playingGl = MapsOpenGlDriver(playing);
    kill(idle, SIGTERM);
    kill(playing, SIGTERM);
    waitpid(idle, nullptr, 0);
    waitpid(playing, nullptr, 0);

    const long long idleMedian = Median(idleKiB);
    const long long playingMedian = Median(playingKiB);
    const long long playingPeak = *std::max_element(playingKiB.begin(), playingKiB.end());
    const long long above = playingPeak - idleMedian;
    std::printf("%-26s %12s %12s\n", "resident memory (KiB)", "idle", "playing");
    std::printf("%-26s %12lld %12lld\n", "median", idleMedian, playingMedian);
    std::printf("%-26s %12lld %12lld\n", "peak", *std::max_element(idleKiB.begin(), idleKiB.end()),
                playingPeak);
    std::printf("%-26s %12s %12s\n", "OpenGL driver mapped", idleGl ? "yes" : "no", playingGl ? "yes" : "no");
    std::printf("playing peak above idle: %lld KiB (%.1f MB), ratio %.2f; goal <= %lld KiB: %s\n", above,
                static_cast<double>(above) / 1024.0,
                idleMedian > 0 ? static_cast<double>(playingPeak) / static_cast<double>(idleMedian) : 0.0,
                kGoalKiB, above <= kGoalKiB ? "met" : "NOT MET");
    return above <= kGoalKiB ? 0 : 1;
}
