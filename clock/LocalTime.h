#pragma once
// The local time of day, read from the system clock on every call without
// touching the file system: the time zone rules (ZoneRules, from the zone
// file or rule that TZ names) are loaded once and again whenever the zone
// file changes, so a change of the time, the time zone or the
// daylight-saving state shows at the very next reading, and a reading costs
// no system call. (Asking the C library to look for a new zone on every
// reading would cost a file status call each time, 100 times a second; and
// making it read a replaced file again would mean writing TZ, which other
// threads of the program may be reading.)
//
// However the zone file is replaced (renamed over, linked anew, removed and
// written again, emptied for a while, rewritten in place), the rules follow
// it: each change reloads them at once, and one more reload a second after
// the last change takes whatever the file holds once it has settled.

#include "clock/ZoneRules.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

class LocalTime : public QObject {
    Q_OBJECT

public:
    // The file the zone rules come from: the one TZ names by an absolute path
    // (":/path" or "/path"), otherwise the system's /etc/localtime.
    static QString ZoneFile();

    explicit LocalTime(const QString& zoneFile = ZoneFile(), QObject* parent = nullptr);

    QTime Now() const;

    // Loads the time zone rules afresh (from TZ, or the zone file), whether
    // or not the file looks changed. Reads the environment, never writes it.
    void ReloadZone();

signals:
    void ZoneReloaded();

private:
    void ZoneFileChanged();
    void WatchZoneFile();

    QString zoneFile_;
    ZoneRules rules_;
    QFileSystemWatcher watcher_;
    QTimer settled_;
};
