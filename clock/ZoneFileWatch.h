#pragma once
// Tells when a zone file may have changed: written, replaced, linked anew,
// removed, made again, or moved away with a folder above it. It tells only
// that something happened where the file lies; whether the file really is
// another one is for the reader to find out (LocalTime compares the file's
// device, inode, change time and size with those of the file it read).
//
// Watched (Linux inotify), for the path as it lies when Watch() is called:
//   the file itself           written, its attributes or links changed,
//                             moved, removed
//   each link on the way      replaced, moved, removed (not followed)
//   each folder above those   moved or removed; never the entries in it, so
//                             that the programs that rename files beside the
//                             zone file (in /etc, say) never wake the program
//   where a part is missing   the nearest folder above it that exists, for
//                             the entries made or moved into it, until the
//                             part is there again
// A folder reached through a link is watched as the folder it leads to.

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class ZoneFileWatch : public QObject {
    Q_OBJECT

public:
    explicit ZoneFileWatch(QObject* parent = nullptr);
    ~ZoneFileWatch() override;

    // Watches the file at `path` (an empty path: nothing) as it lies now.
    // Call again after each Changed(), when what lies there may be another
    // file, link or folder. Returns once the watches match what lies there,
    // so a change made after the return is told.
    void Watch(const std::string& path);

signals:
    void Changed();

private:
    struct Watched {
        std::string path;
        std::uint32_t events = 0;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Watched&) const = default;
    };

    static std::vector<Watched> WatchesFor(const std::string& path);
    void Arm(const std::vector<Watched>& watches);
    void ReadEvents();

    int inotify_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Watched> watched_;
    std::vector<int> descriptors_;
};
