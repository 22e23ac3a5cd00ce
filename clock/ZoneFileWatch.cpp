#include "clock/ZoneFileWatch.h"

#include <algorithm>
#include <filesystem>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file: its contents written, its attributes changed (its link count
// drops when another file is renamed over it or it is removed), or itself
// moved or removed.
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// A link, not followed: replaced, moved or removed.
constexpr std::uint32_t kLinkEvents = IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;
// A folder: only the folder itself moved or removed. The events of its
// entries are not asked for, so the kernel does not even queue them.
constexpr std::uint32_t kFolderEvents = IN_MOVE_SELF | IN_DELETE_SELF;
// The nearest folder above a missing part: also the entries made in it or
// moved into it.
constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_MOVED_TO;

// Links followed on the way to the file, at most (the kernel's own limit).
constexpr int kMaxLinks = 40;
// Rounds of watching while what lies at the path keeps changing under it.
constexpr int kMaxRounds = 8;

using Path = std::filesystem::path;

}  // namespace

ZoneFileWatch::ZoneFileWatch(QObject* parent) : QObject(parent) {}

ZoneFileWatch::~ZoneFileWatch()
{
    notifier_.reset();
    if (inotify_ >= 0)
        close(inotify_);
}

void ZoneFileWatch::Watch(const std::string& path)
{
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::vector<Watched> watches = path.empty() ? std::vector<Watched>() : WatchesFor(path);
        if (watches == watched_)
            return;
        Arm(watches);
    }
}

// What lies at the path now, from the path to the file: "/etc/localtime", a
// link to "/usr/share/zoneinfo/Etc/UTC", gives the link, /etc, the file and
// the folders /usr/share/zoneinfo/Etc up to /usr. One watch per file or
// folder, with the events of every part it plays.
std::vector<ZoneFileWatch::Watched> ZoneFileWatch::WatchesFor(const std::string& file)
{
    std::vector<Watched> watches;
    auto add = [&watches](const Path& path, std::uint32_t events, const struct stat& status) {
        const auto same = std::find_if(watches.begin(), watches.end(), [&status](const Watched& watch) {
            return watch.device == status.st_dev && watch.inode == status.st_ino;
        });
        if (same != watches.end())
            same->events |= events;
        else
            watches.push_back({path.string(), events, status.st_dev, status.st_ino});
    };
    // The folders from `folder` up, but "/", which is never moved.
    auto addFolders = [&add](Path folder) {
        for (; folder.has_relative_path(); folder = folder.parent_path()) {
            struct stat status {};
            if (stat(folder.c_str(), &status) == 0)
                add(folder, kFolderEvents, status);
        }
    };

    std::error_code error;
    Path path = std::filesystem::absolute(file, error);
    for (int links = 0; !error && links <= kMaxLinks; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            for (Path folder = path.parent_path();; folder = folder.parent_path()) {
                if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                    add(folder, kFolderEvents | kEntryEvents, status);
                    addFolders(folder.parent_path());
                    break;
                }
                if (!folder.has_relative_path())
                    break;
            }
            break;
        }
        addFolders(path.parent_path());
        if (!S_ISLNK(status.st_mode)) {
            add(path, S_ISDIR(status.st_mode) ? kFolderEvents : kFileEvents, status);
            break;
        }
        add(path, kLinkEvents, status);
        const Path target = std::filesystem::read_symlink(path, error);
        // Not normalized: ".." in a target goes up from where the link
        // leads, as the kernel takes it.
        path = path.parent_path() / target;
    }
    return watches;
}

// Each watch is on a file or folder of its own, with its events replacing
// those it had, so no event of an earlier round is left asked for.
void ZoneFileWatch::Arm(const std::vector<Watched>& watches)
{
    if (inotify_ < 0 && !watches.empty()) {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0)
            return;  // no watch to be had: the zone read at start stays
        notifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &ZoneFileWatch::ReadEvents);
    }
    std::vector<int> descriptors;
    for (const Watched& watch : watches) {
        const int descriptor = inotify_add_watch(inotify_, watch.path.c_str(), watch.events);
        if (descriptor >= 0 && std::find(descriptors.begin(), descriptors.end(), descriptor) == descriptors.end())
            descriptors.push_back(descriptor);
    }
    for (const int descriptor : descriptors_) {
        if (std::find(descriptors.begin(), descriptors.end(), descriptor) == descriptors.end())
            inotify_rm_watch(inotify_, descriptor);
    }
    descriptors_ = std::move(descriptors);
    watched_ = watches;
}

// A watch that the kernel took off (its file removed) is gone even where a
// new file has the same inode number: the next Watch() makes all of them
// again. A watch taken off by Arm() changes nothing.
void ZoneFileWatch::ReadEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    ssize_t size = 0;
    while ((size = read(inotify_, buffer, sizeof buffer)) > 0) {
        for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += sizeof(inotify_event) + event->len;
            if ((event->mask & IN_IGNORED) == 0) {
                changed = true;
                continue;
            }
            const auto ours = std::find(descriptors_.begin(), descriptors_.end(), event->wd);
            if (ours != descriptors_.end()) {
                descriptors_.erase(ours);
                watched_.clear();
                changed = true;
            }
        }
    }
    if (changed)
        emit Changed();
}
