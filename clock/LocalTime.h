#pragma once
// The local time of day, read from the system clock on every call without
// touching the file system: the time zone rules (ZoneRules, from the zone
// file or rule that TZ names) are loaded at start and again whenever that
// zone file changes, so a change of the time, the time zone or the
// daylight-saving state shows at the very next reading, and a reading costs
// no system call. (Asking the C library to look for a new zone on every
// reading would cost a file status call each time, 100 times a second; and
// making it read a replaced file again would mean writing TZ, which other
// threads of the program may be reading.)
//
// The zone file is watched where it was read (ZoneFileWatch), however it is
// replaced: renamed over, linked anew, removed and written again, rewritten
// in place, or moved away with its folder. On each event the file is taken
// again only when it really is another one or has changed, as tzcode tells:
// its device, inode, change time or size differ from those of the file read
// last. And it is taken only once it reads whole: while the file is missing,
// empty or half written, the rules in force stay in force. Only a zone that
// cannot be read at start is UTC, as for the C library.

#include "clock/ZoneFileWatch.h"
#include "clock/ZoneRules.h"

#include <QObject>
#include <QTime>

#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

struct stat;

class LocalTime : public QObject {
    Q_OBJECT

public:
    // Loads the zone that TZ and TZDIR name (ZoneSource) and watches its
    // file.
    explicit LocalTime(QObject* parent = nullptr);

    QTime Now() const;

    // Loads the rules afresh as at start, from what TZ and TZDIR name now,
    // whether or not the file looks changed. Reads the environment, never
    // writes it.
    void ReloadZone();

signals:
    // New rules are in force.
    void ZoneReloaded();

private:
    // One version of a file: another file renamed over it has another
    // device or inode, one written in place another change time or size.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t changeSeconds = 0;
        std::int64_t changeNanoseconds = 0;
        std::int64_t size = 0;
        static FileStamp Of(const struct stat& status);
        bool operator==(const FileStamp&) const = default;
    };
    struct FileRead {
        std::optional<FileStamp> stamp;  // none: it could not be opened
        std::string bytes;
    };

    static std::optional<FileStamp> StampOf(const std::string& path);
    static FileRead Read(const std::string& path);
    void ZoneFileChanged();

    ZoneRules rules_;
    std::string zoneFile_;
    std::optional<FileStamp> stampRead_;
    ZoneFileWatch watch_;
};
