// How the clock follows its zone file while tools rewrite it, and what the
// changes that other programs make beside the zone file cost it:
//
//   zone_churn DESKTRIO [ROUNDS]
//
// 1. Rewrites: a zone file is rewritten 100 times, in turn removed and
//    written again (rm; cp), emptied and written in halves, written but for
//    its last two bytes and then completed, renamed over, and removed, made
//    empty and written in halves; one step every 15 ms, between the zones
//    Asia/Tokyo and Asia/Kolkata (whose rule text, cut short, reads as
//    another zone). Meanwhile the clock's local time (LocalTime, in this
//    process) is read every 10 ms, as the window's tick reads it. Prints the
//    readings in UTC, those in none of the zones, and the rewrites not
//    followed within a second of their last step.
// 2. Follow: the time from a zone file renamed over to the first reading in
//    its zone, with the event loop waiting for events; the median of 20.
// 3. Renames beside the zone file: two Desktrio programs run side by side,
//    each with TZ naming a zone file in a folder of its own; in one of the
//    folders another entry is renamed over 100 times, 10 ms apart. Over the
//    same 2 s, from the first rename on, prints the wake-ups of each (the
//    voluntary context switches of all their threads), their ratio, and how
//    often each opened its zone file (inotify IN_OPEN on its folder). Each of
//    ROUNDS rounds (default 5) starts both afresh and gives the renames to
//    the other one; the median ratio is printed last.
//
// Without a display the programs run offscreen; on a display of its own:
// tests/support/run-on-display x11 build/release/bench/clock/zone_churn ...

#include "clock/LocalTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSecondsPerDay = 86400;

std::string ZoneFileBytes(const char* zone)
{
    std::ifstream in(std::string("/usr/share/zoneinfo/") + zone, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "no zone file for %s\n", zone);
        std::exit(2);
    }
    return bytes;
}

void Write(const fs::path& path, const std::string& bytes, std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream out(path, std::ios::binary | std::ios::out | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether `reading` is the time of day `offset` seconds east of UTC now,
// give or take the second that may turn in between.
bool IsTimeAt(const QTime& reading, int offset)
{
    const int utc = QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay() / 1000;
    const int expected = (utc + offset + kSecondsPerDay) % kSecondsPerDay;
    const int difference = (reading.msecsSinceStartOfDay() / 1000 - expected + kSecondsPerDay) % kSecondsPerDay;
    return difference <= 1 || difference >= kSecondsPerDay - 1;
}

// TZ naming the zone file by its path.
std::string TzFor(const fs::path& zoneFile)
{
    std::string tz = ":";
    tz += zoneFile.string();
    return tz;
}

struct Zone {
    const char* name;
    int offset;
    std::string bytes;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ---- 1 and 2: the clock in this process ----

void Rewrites(const fs::path& folder)
{
    const Zone zones[2] = {{"Asia/Tokyo", 9 * 3600, ZoneFileBytes("Asia/Tokyo")},
                           {"Asia/Kolkata", 5 * 3600 + 1800, ZoneFileBytes("Asia/Kolkata")}};
    const fs::path zoneFile = folder / "zone";
    Write(zoneFile, zones[0].bytes);
    setenv("TZ", TzFor(zoneFile).c_str(), 1);
    LocalTime localTime;

    // Steps: r remove, e empty in place, h the first half in place, c all but
    // the last two bytes in place, a append the rest, m write beside and
    // rename over, w the whole in place.
    const char* const kinds[] = {"rw", "eha", "ca", "m", "reha"};
    constexpr int kRewrites = 100;
    int rewrite = 0;
    std::size_t step = 0;
    int utcReadings = 0;
    int strayReadings = 0;
    int readings = 0;
    int notFollowed = 0;
    Clock::time_point lastStep;

    QTimer sampler;
    sampler.setInterval(10);
    QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
        const QTime reading = localTime.Now();
        ++readings;
        if (IsTimeAt(reading, 0))
            ++utcReadings;
        else if (!IsTimeAt(reading, zones[0].offset) && !IsTimeAt(reading, zones[1].offset))
            ++strayReadings;
    });
    QTimer stepper;
    stepper.setInterval(15);
    QObject::connect(&stepper, &QTimer::timeout, &stepper, [&] {
        const Zone& next = zones[(rewrite + 1) % 2];
        const char* kind = kinds[rewrite % std::size(kinds)];
        if (kind[step] == '\0') {
            // Done: the next rewrite once this one shows, or a second after.
            const bool followed = IsTimeAt(localTime.Now(), next.offset);
            if (!followed && Clock::now() - lastStep < std::chrono::seconds(1))
                return;
            notFollowed += followed ? 0 : 1;
            step = 0;
            if (++rewrite == kRewrites) {
                stepper.stop();
                sampler.stop();
                QCoreApplication::quit();
            }
            return;
        }
        switch (kind[step]) {
        case 'r':
            fs::remove(zoneFile);
            break;
        case 'e':
            Write(zoneFile, {});
            break;
        case 'h':
            Write(zoneFile, next.bytes.substr(0, next.bytes.size() / 2));
            break;
        case 'c':
            Write(zoneFile, next.bytes.substr(0, next.bytes.size() - 2));
            break;
        case 'a':
            Write(zoneFile, next.bytes.substr(static_cast<std::size_t>(fs::file_size(zoneFile))), std::ios::app);
            break;
        case 'm':
            Write(folder / "zone.new", next.bytes);
            fs::rename(folder / "zone.new", zoneFile);
            break;
        case 'w':
            Write(zoneFile, next.bytes);
            break;
        }
        ++step;
        lastStep = Clock::now();
    });
    sampler.start();
    stepper.start();
    QCoreApplication::exec();
    std::printf("rewrites: %d rewrites of a zone file, %d readings 10 ms apart: %d in UTC, %d in no zone; "
                "%d rewrites not followed\n",
                kRewrites, readings, utcReadings, strayReadings, notFollowed);

    // The follow: from a rename to the first reading in the new zone.
    std::vector<double> followMs;
    QTimer keepAwake;  // so that a zone never followed still ends the wait
    keepAwake.start(1000);
    for (int i = 0; i < 20; ++i) {
        const Zone& next = zones[(rewrite + i + 1) % 2];
        Write(folder / "zone.new", next.bytes);
        const Clock::time_point renamed = Clock::now();
        fs::rename(folder / "zone.new", zoneFile);
        while (!IsTimeAt(localTime.Now(), next.offset) && Clock::now() - renamed < std::chrono::seconds(2))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        followMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - renamed).count());
    }
    std::printf("follow: a zone file renamed over shows in %.2f ms (median of %zu; longest %.2f ms)\n",
                Median(followMs), followMs.size(), *std::max_element(followMs.begin(), followMs.end()));
    unsetenv("TZ");
}

// ---- 3: two programs, renames beside the zone file of one ----

long long FieldOf(const fs::path& file, const std::string& key)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    }
    return 0;
}

long long Wakeups(pid_t pid)
{
    long long wakeups = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        wakeups += FieldOf(task.path() / "status", "voluntary_ctxt_switches:");
    return wakeups;
}

pid_t Launch(const char* program, const fs::path& zoneFile)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TZ", TzFor(zoneFile).c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        std::perror(program);
        _exit(127);
    }
    return pid;
}

// The openings of the entry "zone" of a folder.
class Openings {
public:
    explicit Openings(const fs::path& folder) : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(inotify_, folder.c_str(), IN_OPEN);
    }
    Openings(const Openings&) = delete;
    Openings& operator=(const Openings&) = delete;
    ~Openings() { close(inotify_); }
    int Count()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t size = 0;
        while ((size = read(inotify_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name) == "zone")
                    ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count_;
    }

private:
    int inotify_;
    int count_ = 0;
};

void RenamesBeside(const char* program, const fs::path& base, int rounds)
{
    const std::string zone = ZoneFileBytes("Asia/Tokyo");
    const fs::path folders[2] = {base / "a", base / "b"};
    for (const fs::path& folder : folders) {
        fs::create_directory(folder);
        Write(folder / "zone", zone);
        Write(folder / "resolv.conf", "nameserver 127.0.0.1\n");
    }
    std::printf("%-6s %-28s %12s %12s %8s\n", "round", "", "renamed", "idle", "ratio");
    std::vector<double> ratios;
    int renamedOpenings = 0;
    int idleOpenings = 0;
    for (int round = 1; round <= rounds; ++round) {
        const int renamed = round % 2 == 1 ? 0 : 1;
        const int idle = 1 - renamed;
        pid_t pids[2];
        for (int i = 0; i < 2; ++i)
            pids[i] = Launch(program, folders[i] / "zone");
        // Both started and settled.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Openings openings[2] = {Openings(folders[0]), Openings(folders[1])};
        const Clock::time_point start = Clock::now();
        const long long before[2] = {Wakeups(pids[0]), Wakeups(pids[1])};
        for (int i = 0; i < 100; ++i) {
            Write(folders[renamed] / "resolv.conf.new", "nameserver 127.0.0.1\n");
            fs::rename(folders[renamed] / "resolv.conf.new", folders[renamed] / "resolv.conf");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_until(start + std::chrono::seconds(2));
        const long long after[2] = {Wakeups(pids[0]), Wakeups(pids[1])};
        for (const pid_t pid : pids)
            kill(pid, SIGTERM);
        for (const pid_t pid : pids)
            waitpid(pid, nullptr, 0);

        const double wakeups[2] = {static_cast<double>(after[renamed] - before[renamed]),
                                   static_cast<double>(after[idle] - before[idle])};
        ratios.push_back(wakeups[1] > 0 ? wakeups[0] / wakeups[1] : 0);
        const int opened[2] = {openings[renamed].Count(), openings[idle].Count()};
        renamedOpenings += opened[0];
        idleOpenings += opened[1];
        std::printf("%-6d %-28s %12.0f %12.0f %8.3f\n", round, "wake-ups over 2 s", wakeups[0], wakeups[1],
                    ratios.back());
        std::printf("%-6d %-28s %12d %12d\n", round, "zone file openings", opened[0], opened[1]);
        std::fflush(stdout);
    }
    std::printf("renames: 100 renames beside the zone file, median over %d rounds: wake-up ratio %.3f "
                "(renamed / idle); zone file openings %d (renamed), %d (idle)\n",
                rounds, Median(ratios), renamedOpenings, idleOpenings);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DESKTRIO [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char scratch[] = "/tmp/zone-churn.XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base = scratch;
    {
        QCoreApplication application(argc, argv);
        fs::create_directory(base / "clock");
        Rewrites(base / "clock");
    }
    RenamesBeside(argv[1], base, rounds);
    fs::remove_all(base);
    return 0;
}
