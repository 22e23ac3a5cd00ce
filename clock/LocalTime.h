#pragma once
// The local time of day, read from the system clock on every call without
// touching the file system: the time zone rules are loaded once and again
// whenever the system's zone file changes, so a change of the time, the time
// zone or the daylight-saving state shows at the very next reading, and a
// reading costs no system call. (Asking the C library to look for a new zone
// on every reading would cost a file status call each time, 100 times a
// second.)

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTime>

class LocalTime : public QObject {
    Q_OBJECT

public:
    explicit LocalTime(const QString& zoneFile = QStringLiteral("/etc/localtime"), QObject* parent = nullptr);

    QTime Now() const;

    // Loads the time zone rules afresh (from TZ, or the zone file).
    void ReloadZone();

signals:
    void ZoneReloaded();

private:
    void WatchZoneFile();

    QString zoneFile_;
    QFileSystemWatcher watcher_;
};
