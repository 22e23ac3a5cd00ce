// What H.264 video costs in the real window, against a plain player on the
// same display. In each case the window plays a video while GStreamer's own
// command-line player (gst-launch-1.0 playbin, its picture scaled by
// videoscale to the size ours is shown at, before ximagesink) plays the same
// file at the same time, and an idle copy of the window runs beside both.
// Over the same interval it takes each one's CPU time and private memory
// (RssAnon, the median of samples every 250 ms), and reports the window's
// cost above the idle one against the player's whole cost. The cases:
//   640 x 360, shown at its own size;
//   1920 x 1080, shown at 960 x 540 (the video window resized to that).
// The cases take turns in each of ROUNDS rounds; each round's figures are
// printed, then the medians. Goals, on the medians: CPU at most 1.2 times
// the player's at 640 x 360 and at most the player's at 1920 x 1080; private
// memory at most 1.1 times the player's; no OpenGL library mapped by playing.
//
//   tests/support/run-on-display x11 build/release/bench/media/video_playback [SECONDS] [ROUNDS]
//
// Both use the system's GStreamer plugins, as users have them. The videos are
// written for the run with x264enc (moving colour bars, 25 frames a second,
// 1 and 5 Mbit/s), longer than a measurement.

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "media/VideoWindow.h"
#include "shell/TApplication.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Case {
    const char* name;
    int width;  // of the video
    int height;
    int kbitPerSecond;
    int shownWidth;  // of the picture on the screen
    int shownHeight;
    double cpuGoal;  // times the player's
};

constexpr Case kCases[] = {
    {"640x360", 640, 360, 1000, 640, 360, 1.2},
    {"1080p at 960x540", 1920, 1080, 5000, 960, 540, 1.0},
};
constexpr double kPrivateGoal = 1.1;

// The window, playing video when one is given, its picture shown at
// width x height once the first one is there.
int RunWindow(int argc, char** argv, const char* video, int width, int height)
{
    TApplication application(argc, argv);
    application.Initialize();
    TForm1 form;
    form.show();
    if (video) {
        TMediaPlayer& bar = *form.MediaPlayer1;
        bar.SetFileName(QString::fromLocal8Bit(video));
        bar.Open();
        bar.Play();
        auto* sizing = new QTimer(&form);
        QObject::connect(sizing, &QTimer::timeout, &form, [sizing, &bar, width, height] {
            auto* window = bar.findChild<VideoWindow*>();
            if (!window || window->Picture().isNull())
                return;
            window->resize(width, height);
            sizing->stop();
        });
        sizing->start(50);
    }
    return application.exec();
}

pid_t Launch(std::vector<std::string> command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> arguments;
        for (std::string& word : command)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        std::perror(arguments[0]);
        _exit(127);
    }
    return pid;
}

bool Run(std::vector<std::string> command)
{
    int status = 0;
    waitpid(Launch(std::move(command)), &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long long StatusKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field));
    return 0;
}

// User and system time so far, in clock ticks.
long long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::atoll(field.c_str());
        if (index == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// The OpenGL libraries and drivers that pid has mapped. Debian's Qt GUI
// library links libEGL, libGLX and libOpenGL, so every Qt window maps those;
// what counts is what the playing window maps beyond the idle one.
std::set<std::string> OpenGlMapped(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    std::set<std::string> found;
    for (const char* library : {"libGL.so", "libEGL.so", "libGLX.so", "libOpenGL.so", "libgbm.so", "_dri.so",
                                "libLLVM", "libgstgl"})
        if (text.find(library) != std::string::npos)
            found.insert(library);
    return found;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One case measured once: the window's cost above idle against the player's.
struct Figures {
    double cpu[3] = {};      // idle, window, player: percent of one CPU
    double privateMb[3] = {};
    bool glAdded = false;
    bool alive = true;

    double CpuRatio() const { return cpu[2] > 0 ? (cpu[1] - cpu[0]) / cpu[2] : 0; }
    double PrivateRatio() const { return privateMb[2] > 0 ? (privateMb[1] - privateMb[0]) / privateMb[2] : 0; }
};

Figures Measure(const char* self, const Case& c, const std::string& video, int seconds)
{
    const std::string width = std::to_string(c.shownWidth);
    const std::string height = std::to_string(c.shownHeight);
    const pid_t idle = Launch({self, "--window"});
    const pid_t window = Launch({self, "--window", video, width, height});
    const pid_t player = Launch({"gst-launch-1.0", "-q", "playbin", "uri=file://" + video,
                                 "video-sink=videoscale ! video/x-raw,width=" + width + ",height=" + height
                                     + " ! ximagesink"});
    // All up and the videos under way: the window's first open reads the
    // engine's plugin list, which takes seconds on a busy machine.
    std::this_thread::sleep_for(std::chrono::seconds(8));

    const pid_t pids[3] = {idle, window, player};
    long long ticks[3];
    std::vector<double> rssAnon[3];
    for (int i = 0; i < 3; ++i)
        ticks[i] = -CpuTicks(pids[i]);
    const auto start = std::chrono::steady_clock::now();
    for (int sample = 0; sample < seconds * 4; ++sample) {
        for (int i = 0; i < 3; ++i)
            rssAnon[i].push_back(static_cast<double>(StatusKiB(pids[i], "RssAnon:")) / 1024.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (int i = 0; i < 3; ++i)
        ticks[i] += CpuTicks(pids[i]);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Figures figures;
    const std::set<std::string> idleGl = OpenGlMapped(idle);
    for (const std::string& library : OpenGlMapped(window))
        figures.glAdded = figures.glAdded || !idleGl.contains(library);
    for (int i = 0; i < 3; ++i) {
        figures.cpu[i] = 100.0 * static_cast<double>(ticks[i]) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
        figures.privateMb[i] = Median(rssAnon[i]);
        figures.alive = figures.alive && kill(pids[i], 0) == 0;
    }
    for (const pid_t pid : pids) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return figures;
}

void Print(const char* label, const Figures& f)
{
    std::printf("%-24s CPU idle %5.1f%%, window %5.1f%%, player %5.1f%%: %.2fx   "
                "private idle %6.1f, window %6.1f, player %6.1f MB: %.2fx%s\n",
                label, f.cpu[0], f.cpu[1], f.cpu[2], f.CpuRatio(), f.privateMb[0], f.privateMb[1], f.privateMb[2],
                f.PrivateRatio(), f.glAdded ? "   OpenGL mapped" : "");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--window") == 0) {
        int windowArgc = 1;
        if (argc > 4)
            return RunWindow(windowArgc, argv, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        return RunWindow(windowArgc, argv, nullptr, 0, 0);
    }

    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run it under tests/support/run-on-display x11\n");
        return 2;
    }
    // The system's plugins, as users have them, not a test suite's set.
    for (const char* name : {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH_1_0", "GST_REGISTRY_1_0"})
        unsetenv(name);

    QTemporaryDir folder;
    std::vector<std::string> videos;
    const int frames = (seconds + 15) * 25;
    for (const Case& c : kCases) {
        videos.push_back(QFile::encodeName(folder.filePath(QStringLiteral("%1.mp4").arg(c.height))).toStdString());
        if (!Run({"gst-launch-1.0", "-q", "videotestsrc", "pattern=smpte", "horizontal-speed=4",
                  "num-buffers=" + std::to_string(frames), "!",
                  "video/x-raw,width=" + std::to_string(c.width) + ",height=" + std::to_string(c.height)
                      + ",framerate=25/1",
                  "!", "x264enc", "speed-preset=veryfast", "bitrate=" + std::to_string(c.kbitPerSecond), "!",
                  "h264parse", "!", "mp4mux", "!", "filesink", "location=" + videos.back()})) {
            std::fprintf(stderr, "cannot write the H.264 video (gst-launch-1.0 with x264enc and mp4mux)\n");
            return 2;
        }
    }

    std::vector<Figures> measured[std::size(kCases)];
    for (int round = 1; round <= rounds; ++round) {
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const Figures figures = Measure(argv[0], kCases[i], videos[i], seconds);
            if (!figures.alive) {
                std::fprintf(stderr, "a program ended before the measurement did\n");
                return 2;
            }
            measured[i].push_back(figures);
            const std::string label = "round " + std::to_string(round) + ", " + kCases[i].name;
            Print(label.c_str(), figures);
        }
    }

    bool met = true;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        std::vector<double> cpu;
        std::vector<double> privateRatio;
        bool gl = false;
        for (const Figures& f : measured[i]) {
            cpu.push_back(f.CpuRatio());
            privateRatio.push_back(f.PrivateRatio());
            gl = gl || f.glAdded;
        }
        const double cpuMedian = Median(cpu);
        const double privateMedian = Median(privateRatio);
        const bool cpuMet = cpuMedian <= kCases[i].cpuGoal;
        const bool privateMet = privateMedian <= kPrivateGoal;
        std::printf("median of %d, %s: CPU above idle %.2fx the player's (goal <= %.1fx): %s; private memory above "
                    "idle %.2fx the player's (goal <= %.1fx): %s; OpenGL mapped by playing: %s\n",
                    rounds, kCases[i].name, cpuMedian, kCases[i].cpuGoal, cpuMet ? "met" : "NOT MET",
                    privateMedian, kPrivateGoal, privateMet ? "met" : "NOT MET", gl ? "yes (NOT MET)" : "none (met)");
        met = met && cpuMet && privateMet && !gl;
    }
    return met ? 0 : 1;
}
