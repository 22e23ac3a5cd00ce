#include "clock/LocalTime.h"

#include <QFileInfo>

#include <ctime>

namespace {

// How long after the last change of the zone file it is read once more.
constexpr int kSettleMs = 1000;

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

QString LocalTime::ZoneFile()
{
    QString tz = qEnvironmentVariable("TZ");
    if (tz.startsWith(u':'))
        tz.remove(0, 1);
    return tz.startsWith(u'/') ? tz : QStringLiteral("/etc/localtime");
}

LocalTime::LocalTime(const QString& zoneFile, QObject* parent) : QObject(parent), zoneFile_(zoneFile)
{
    // The zone file is usually a link that tools replace as a whole, which a
    // watch on the file alone would miss: watch its folder too.
    watcher_.addPath(QFileInfo(zoneFile_).absolutePath());
    WatchZoneFile();
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LocalTime::ZoneFileChanged);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LocalTime::ZoneFileChanged);
    settled_.setSingleShot(true);
    settled_.setInterval(kSettleMs);
    connect(&settled_, &QTimer::timeout, this, &LocalTime::ReloadZone);
    rules_ = ZoneRules::FromEnvironment();
}

QTime LocalTime::Now() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t utc = now.tv_sec;
    const std::int64_t local = utc + rules_.OffsetAt(utc);
    const auto second = static_cast<int>(((local % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay);
    return QTime(second / 3600, second / 60 % 60, second % 60, static_cast<int>(now.tv_nsec / 1000000));
}

// A change may be one step of several (removed, then created empty, then
// written): reload now, so a whole replacement shows at the next tick, and
// again once the changes have stopped.
void LocalTime::ZoneFileChanged()
{
    ReloadZone();
    settled_.start();
}

void LocalTime::ReloadZone()
{
    WatchZoneFile();
    rules_ = ZoneRules::FromEnvironment();
    emit ZoneReloaded();
}

// The path may name another file than the one watched so far (a new link, a
// file written anew): watch the one it names now. Watching starts before the
// rules are read, so a write after the reading is seen.
void LocalTime::WatchZoneFile()
{
    if (watcher_.files().contains(zoneFile_))
        watcher_.removePath(zoneFile_);
    if (QFileInfo::exists(zoneFile_))
        watcher_.addPath(zoneFile_);
}
