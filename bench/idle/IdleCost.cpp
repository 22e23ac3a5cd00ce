// Measures what Desktrio costs while it sits idle, against a bare Qt window
// with the same 10 ms timer: both run side by side over the same interval,
// and the program prints their CPU time, wake-ups and resident memory with
// the ratio Desktrio / bare.
//
//   idle_cost DESKTRIO BARE_WINDOW [SECONDS] [ROUNDS]
//
// The interval is measured ROUNDS times (default 3) and the median ratio is
// printed last: a busy machine disturbs single rounds.
//
// Runs offscreen unless a display is set. CPU time is the sum of the
// scheduler's on-CPU nanoseconds over all threads (/proc/PID/task/*/schedstat);
// wake-ups are the voluntary context switches of all threads, each one a sleep
// that ended.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Usage {
    double cpuMs = 0;
    long long wakeups = 0;
    long long rssKiB = 0;
};

pid_t Launch(const char* path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl(path, path, static_cast<char*>(nullptr));
        std::perror(path);
        _exit(127);
    }
    return pid;
}

long long FieldOf(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    }
    return 0;
}

Usage Measure(pid_t pid)
{
    Usage usage;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long onCpuNs = 0;
        schedstat >> onCpuNs;
        usage.cpuMs += static_cast<double>(onCpuNs) / 1e6;
        usage.wakeups += FieldOf(task.path() / "status", "voluntary_ctxt_switches:");
    }
    usage.rssKiB = FieldOf("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
    return usage;
}

double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DESKTRIO BARE_WINDOW [SECONDS]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const pid_t desktrio = Launch(argv[1]);
    const pid_t bare = Launch(argv[2]);

    // Let both finish starting before the first interval begins.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    std::vector<double> cpuRatios, wakeupRatios;
    std::printf("%-8s %-16s %12s %12s %8s\n", "round", "", "desktrio", "bare window", "ratio");
    for (int round = 1; round <= rounds; ++round) {
        const Usage desktrioStart = Measure(desktrio);
        const Usage bareStart = Measure(bare);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const Usage desktrioEnd = Measure(desktrio);
        const Usage bareEnd = Measure(bare);

        const double cpu[2] = {desktrioEnd.cpuMs - desktrioStart.cpuMs, bareEnd.cpuMs - bareStart.cpuMs};
        const double wakeups[2] = {static_cast<double>(desktrioEnd.wakeups - desktrioStart.wakeups),
                                   static_cast<double>(bareEnd.wakeups - bareStart.wakeups)};
        cpuRatios.push_back(Ratio(cpu[0], cpu[1]));
        wakeupRatios.push_back(Ratio(wakeups[0], wakeups[1]));
        std::printf("%-8d %-16s %12.1f %12.1f %8.3f\n", round, "CPU time (ms)", cpu[0], cpu[1], cpuRatios.back());
        std::printf("%-8d %-16s %12.0f %12.0f %8.3f\n", round, "wake-ups", wakeups[0], wakeups[1],
                    wakeupRatios.back());
        std::printf("%-8d %-16s %12lld %12lld %8.3f\n", round, "resident (KiB)", desktrioEnd.rssKiB, bareEnd.rssKiB,
                    Ratio(static_cast<double>(desktrioEnd.rssKiB), static_cast<double>(bareEnd.rssKiB)));
    }

    kill(desktrio, SIGTERM);
    kill(bare, SIGTERM);
    waitpid(desktrio, nullptr, 0);
    waitpid(bare, nullptr, 0);

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("median over %d rounds of %d s: CPU time ratio %.3f, wake-up ratio %.3f\n", rounds, seconds,
                median(cpuRatios), median(wakeupRatios));
    return 0;
}
