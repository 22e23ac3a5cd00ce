// What a 640 x 360 H.264 video costs in the real window, against a plain
// player on the same display: GStreamer's own command-line player
// (gst-launch-1.0 playbin with ximagesink) plays the same file at the same
// time, and an idle copy of the window runs beside both. Over the same
// interval it prints each one's CPU time, private memory (RssAnon) and
// resident memory (VmRSS), the window's cost above idle against the
// player's whole cost, and whether any OpenGL library is mapped. Goals: CPU
// at most 1.2 times the player's; private memory above idle at most 1.1
// times the player's private memory; resident memory above idle at most the
// player's resident memory; no OpenGL.
//
//   tests/support/run-on-display x11 build/release/bench/media/video_playback [SECONDS]
//
// Both use the system's GStreamer plugins, as users have them. The video is
// written for the run with x264enc: 25 frames a second, longer than the run.

#include "mainwindow/Unit1.h"
#include "media/TMediaPlayer.h"
#include "shell/TApplication.h"

#include <QFile>
#include <QTemporaryDir>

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

constexpr double kCpuGoal = 1.2;
constexpr double kPrivateGoal = 1.1;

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

std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "none" : text;
}

struct Sample {
    long long cpuTicks = 0;
    std::vector<long long> rssAnon;
    std::vector<long long> rss;
};

long long Median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--window") == 0)
        return RunWindow(1, argv, argc > 2 ? argv[2] : nullptr);

    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run it under tests/support/run-on-display x11\n");
        return 2;
    }
    // The system's plugins, as users have them, not a test suite's set.
    for (const char* name : {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH_1_0", "GST_REGISTRY_1_0"})
        unsetenv(name);

    QTemporaryDir folder;
    const std::string video = QFile::encodeName(folder.filePath("video.mp4")).toStdString();
    const int frames = (seconds + 15) * 25;
    if (!Run({"gst-launch-1.0", "-q", "videotestsrc", "pattern=ball", "num-buffers=" + std::to_string(frames), "!",
              "video/x-raw,width=640,height=360,framerate=25/1", "!", "x264enc", "!", "h264parse", "!", "mp4mux",
              "!", "filesink", "location=" + video})) {
        std::fprintf(stderr, "cannot write the H.264 video (gst-launch-1.0 with x264enc and mp4mux)\n");
        return 2;
    }
    const std::string uri = "file://" + video;

    const pid_t idle = Launch({argv[0], "--window"});
    const pid_t window = Launch({argv[0], "--window", video});
    const pid_t player = Launch({"gst-launch-1.0", "-q", "playbin", "uri=" + uri, "video-sink=ximagesink"});
    // All up and the videos under way: the window's first open reads the
    // engine's plugin list, which takes seconds on a busy machine.
    std::this_thread::sleep_for(std::chrono::seconds(8));

    const std::vector<pid_t> pids{idle, window, player};
    std::vector<Sample> samples(pids.size());
    for (size_t i = 0; i < pids.size(); ++i)
        samples[i].cpuTicks = -CpuTicks(pids[i]);
    const auto start = std::chrono::steady_clock::now();
    for (int sample = 0; sample < seconds * 4; ++sample) {
        for (size_t i = 0; i < pids.size(); ++i) {
            samples[i].rssAnon.push_back(StatusKiB(pids[i], "RssAnon:"));
            samples[i].rss.push_back(StatusKiB(pids[i], "VmRSS:"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (size_t i = 0; i < pids.size(); ++i)
        samples[i].cpuTicks += CpuTicks(pids[i]);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::set<std::string> idleGl = OpenGlMapped(idle);
    const std::set<std::string> windowGl = OpenGlMapped(window);
    const std::set<std::string> playerGl = OpenGlMapped(player);
    std::set<std::string> addedGl;
    std::set_difference(windowGl.begin(), windowGl.end(), idleGl.begin(), idleGl.end(),
                        std::inserter(addedGl, addedGl.end()));
    bool allAlive = true;
    for (const pid_t pid : pids) {
        allAlive = allAlive && kill(pid, 0) == 0;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (!allAlive) {
        std::fprintf(stderr, "a program ended before the measurement did\n");
        return 2;
    }

    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const auto cpu = [&](size_t i) { return 100.0 * static_cast<double>(samples[i].cpuTicks) / ticks / elapsed; };
    const auto mb = [](long long kib) { return static_cast<double>(kib) / 1024.0; };
    std::printf("%-22s %10s %10s %10s\n", "", "idle", "window", "player");
    std::printf("%-22s %9.1f%% %9.1f%% %9.1f%%\n", "CPU", cpu(0), cpu(1), cpu(2));
    std::printf("%-22s %10.1f %10.1f %10.1f\n", "RssAnon median (MB)", mb(Median(samples[0].rssAnon)),
                mb(Median(samples[1].rssAnon)), mb(Median(samples[2].rssAnon)));
    std::printf("%-22s %10.1f %10.1f %10.1f\n", "VmRSS median (MB)", mb(Median(samples[0].rss)),
                mb(Median(samples[1].rss)), mb(Median(samples[2].rss)));
    std::printf("OpenGL mapped: idle %s; window %s; player %s\n", Joined(idleGl).c_str(), Joined(windowGl).c_str(),
                Joined(playerGl).c_str());

    const double cpuAbove = cpu(1) - cpu(0);
    const double cpuRatio = cpu(2) > 0 ? cpuAbove / cpu(2) : 0;
    const long long privateAbove = Median(samples[1].rssAnon) - Median(samples[0].rssAnon);
    const long long playerPrivate = Median(samples[2].rssAnon);
    const long long residentAbove = Median(samples[1].rss) - Median(samples[0].rss);
    const long long playerResident = Median(samples[2].rss);
    const bool cpuMet = cpuRatio <= kCpuGoal;
    const bool privateMet = static_cast<double>(privateAbove) <= kPrivateGoal * static_cast<double>(playerPrivate);
    const bool residentMet = residentAbove <= playerResident;
    const bool noGl = addedGl.empty();
    std::printf("window above idle: CPU %.1f%% = %.2fx the player's (goal <= %.1fx): %s\n", cpuAbove, cpuRatio,
                kCpuGoal, cpuMet ? "met" : "NOT MET");
    std::printf("window above idle: private %.1f MB = %.2fx the player's %.1f MB (goal <= %.1fx): %s\n",
                mb(privateAbove), playerPrivate > 0 ? static_cast<double>(privateAbove) / static_cast<double>(playerPrivate) : 0,
                mb(playerPrivate), kPrivateGoal, privateMet ? "met" : "NOT MET");
    std::printf("window above idle: resident %.1f MB against the player's whole %.1f MB: %s\n", mb(residentAbove),
                mb(playerResident), residentMet ? "met" : "NOT MET");
    std::printf("OpenGL mapped by playing, beyond the idle window: %s\n",
                noGl ? "none (met)" : (Joined(addedGl) + " (NOT MET)").c_str());
    return cpuMet && privateMet && residentMet && noGl ? 0 : 1;
}
