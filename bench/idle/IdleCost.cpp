// Measures what Desktrio costs from its start and while it sits idle,
// against a bare Qt window with the same 10 ms timer: both are started side
// by side, and the program prints, with the ratio Desktrio / bare,
// - start-up: the time from starting the process until the X server has its
//   window mapped (only on an X display);
// - CPU time and wake-ups over the first SECONDS after the start, and over
//   the SECONDS after those;
// - resident memory at the end.
//
//   idle_cost DESKTRIO BARE_WINDOW [SECONDS] [ROUNDS]
//
// Each round starts both programs afresh, one after the other (the second
// once the first has its window mapped, so that they do not compete while
// starting; which of them goes first alternates), and measures each over
// intervals counted from its own start while both run; the medians over the
// rounds (default 5) of the ratios are printed last, since a busy machine
// disturbs single rounds. On a display of
// its own: tests/support/run-on-display x11 (or x11-wm) idle_cost ...
// Without a display it runs them offscreen, where start-up is not measured.
//
// CPU time is the sum of the scheduler's on-CPU nanoseconds over all threads
// (/proc/PID/task/*/schedstat); wake-ups are the voluntary context switches
// of all threads, each one a sleep that ended.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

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
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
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

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Sees top-level windows mapped on the X server and tells whose process
// mapped them (_NET_WM_PID): every top-level window is created as a child of
// the root, before a window manager takes it into a frame.
class MapWatch {
public:
    MapWatch()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        pidAtom_ = reply ? reply->atom : 0;
        std::free(reply);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~MapWatch() { xcb_disconnect(connection_); }

    bool Ok() const { return ok_; }

    // Waits until each of `pids` has a window mapped, or `timeout` passes;
    // gives the moment each was first seen mapped.
    std::vector<std::optional<Clock::time_point>> WaitForMaps(const std::vector<pid_t>& pids, Clock::duration timeout)
    {
        std::vector<std::optional<Clock::time_point>> mapped(pids.size());
        const Clock::time_point end = Clock::now() + timeout;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (Clock::now() < end &&
               std::any_of(mapped.begin(), mapped.end(), [](const auto& at) { return !at.has_value(); })) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const int type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* create = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                    if (create->parent == root_) {
                        // Its own map events, and whether it was mapped
                        // before they were asked for.
                        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                        xcb_change_window_attributes(connection_, create->window, XCB_CW_EVENT_MASK, &mask);
                        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                            connection_, xcb_get_window_attributes(connection_, create->window), nullptr);
                        if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
                            Seen(create->window, pids, mapped);
                        std::free(attributes);
                    }
                } else if (type == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                    if (map->event == map->window)
                        Seen(map->window, pids, mapped);
                }
                std::free(event);
            }
            poll(&fd, 1, 5);
        }
        return mapped;
    }

private:
    void Seen(xcb_window_t window, const std::vector<pid_t>& pids,
              std::vector<std::optional<Clock::time_point>>& mapped)
    {
        const Clock::time_point now = Clock::now();
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
            const auto pid = static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
            for (size_t i = 0; i < pids.size(); ++i) {
                if (pids[i] == pid && !mapped[i])
                    mapped[i] = now;
            }
        }
        std::free(reply);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
    bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DESKTRIO BARE_WINDOW [SECONDS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const bool onX11 = std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::vector<double> startRatios, cpuFirst, wakeFirst, cpuNext, wakeNext;
    std::vector<double> startMs[2];
    std::printf("%-6s %-26s %12s %12s %8s\n", "round", "", "desktrio", "bare window", "ratio");
    for (int round = 1; round <= rounds; ++round) {
        std::optional<MapWatch> watch;
        if (onX11)
            watch.emplace();
        const bool desktrioFirst = round % 2 == 1;
        const char* paths[2] = {argv[1], argv[2]};  // desktrio, bare
        pid_t pids[2] = {0, 0};
        Clock::time_point started[2];
        double ms[2] = {0, 0};
        for (int i : {desktrioFirst ? 0 : 1, desktrioFirst ? 1 : 0}) {
            started[i] = Clock::now();
            pids[i] = Launch(paths[i]);
            if (watch && watch->Ok()) {
                const auto mapped = watch->WaitForMaps({pids[i]}, std::chrono::seconds(seconds));
                if (mapped[0])
                    ms[i] = std::chrono::duration<double, std::milli>(*mapped[0] - started[i]).count();
            }
        }
        if (watch && watch->Ok()) {
            for (int i = 0; i < 2; ++i)
                startMs[i].push_back(ms[i]);
            startRatios.push_back(Ratio(ms[0], ms[1]));
            std::printf("%-6d %-26s %12.1f %12.1f %8.3f\n", round, "start-up to mapped (ms)", ms[0], ms[1],
                        startRatios.back());
        }

        // Each measured at its own start + SECONDS and + 2 SECONDS, in the
        // order those moments come.
        Usage first[2], second[2];
        struct Reading {
            Clock::time_point at;
            Usage* into;
            pid_t pid;
        };
        std::vector<Reading> readings;
        for (int i = 0; i < 2; ++i) {
            readings.push_back({started[i] + std::chrono::seconds(seconds), &first[i], pids[i]});
            readings.push_back({started[i] + std::chrono::seconds(2 * seconds), &second[i], pids[i]});
        }
        std::sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.at < b.at; });
        for (const Reading& reading : readings) {
            std::this_thread::sleep_until(reading.at);
            *reading.into = Measure(reading.pid);
        }
        for (pid_t pid : pids)
            kill(pid, SIGTERM);
        for (pid_t pid : pids)
            waitpid(pid, nullptr, 0);

        const double cpu0[2] = {first[0].cpuMs, first[1].cpuMs};
        const double wake0[2] = {static_cast<double>(first[0].wakeups), static_cast<double>(first[1].wakeups)};
        const double cpu1[2] = {second[0].cpuMs - first[0].cpuMs, second[1].cpuMs - first[1].cpuMs};
        const double wake1[2] = {static_cast<double>(second[0].wakeups - first[0].wakeups),
                                 static_cast<double>(second[1].wakeups - first[1].wakeups)};
        cpuFirst.push_back(Ratio(cpu0[0], cpu0[1]));
        wakeFirst.push_back(Ratio(wake0[0], wake0[1]));
        cpuNext.push_back(Ratio(cpu1[0], cpu1[1]));
        wakeNext.push_back(Ratio(wake1[0], wake1[1]));
        std::printf("%-6d %-26s %12.1f %12.1f %8.3f\n", round, "CPU, first (ms)", cpu0[0], cpu0[1], cpuFirst.back());
        std::printf("%-6d %-26s %12.0f %12.0f %8.3f\n", round, "wake-ups, first", wake0[0], wake0[1],
                    wakeFirst.back());
        std::printf("%-6d %-26s %12.1f %12.1f %8.3f\n", round, "CPU, next (ms)", cpu1[0], cpu1[1], cpuNext.back());
        std::printf("%-6d %-26s %12.0f %12.0f %8.3f\n", round, "wake-ups, next", wake1[0], wake1[1],
                    wakeNext.back());
        std::printf("%-6d %-26s %12lld %12lld %8.3f\n", round, "resident (KiB)", second[0].rssKiB,
                    second[1].rssKiB,
                    Ratio(static_cast<double>(second[0].rssKiB), static_cast<double>(second[1].rssKiB)));
        std::fflush(stdout);
    }

    std::printf("median over %d rounds, first %d s then next %d s:\n", rounds, seconds, seconds);
    if (!startRatios.empty())
        std::printf("  start-up ratio %.3f (%.1f vs %.1f ms)\n", Median(startRatios), Median(startMs[0]),
                    Median(startMs[1]));
    std::printf("  first: CPU time ratio %.3f, wake-up ratio %.3f\n", Median(cpuFirst), Median(wakeFirst));
    std::printf("  next:  CPU time ratio %.3f, wake-up ratio %.3f\n", Median(cpuNext), Median(wakeNext));
    return 0;
}
