#include "clock/LocalTime.h"

#include <QFileInfo>

#include <ctime>

LocalTime::LocalTime(const QString& zoneFile, QObject* parent) : QObject(parent), zoneFile_(zoneFile)
{
    // The zone file is usually a link that tools replace as a whole, which a
    // watch on the file alone would miss: watch its folder too.
    watcher_.addPath(QFileInfo(zoneFile_).absolutePath());
    WatchZoneFile();
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LocalTime::ReloadZone);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LocalTime::ReloadZone);
    tzset();
}

QTime LocalTime::Now() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return QTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

void LocalTime::ReloadZone()
{
    WatchZoneFile();
    tzset();
    emit ZoneReloaded();
}

void LocalTime::WatchZoneFile()
{
    if (QFileInfo::exists(zoneFile_) && !watcher_.files().contains(zoneFile_))
        watcher_.addPath(zoneFile_);
}
