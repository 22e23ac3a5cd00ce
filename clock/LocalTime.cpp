#include "clock/LocalTime.h"

#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

LocalTime::LocalTime(QObject* parent) : QObject(parent)
{
    connect(&watch_, &ZoneFileWatch::Changed, this, &LocalTime::ZoneFileChanged);
    ReloadZone();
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

// The watch goes on before the file is read, so a change after the reading
// is told.
void LocalTime::ReloadZone()
{
    const ZoneSource source = ZoneRules::Locate(std::getenv("TZ"), std::getenv("TZDIR"));
    zoneFile_ = source.file;
    watch_.Watch(zoneFile_);
    const FileRead file = zoneFile_.empty() ? FileRead() : Read(zoneFile_);
    stampRead_ = file.stamp;
    rules_ = ZoneRules::FromSource(source, file.bytes);
    emit ZoneReloaded();
}

// Something happened where the zone file lies: an entry was made in its
// folder, the file was written, a link or folder on its way was replaced.
// The file is read only when it is another version than the one read last,
// and the rules change only when it reads whole. A version that does not
// is not read again; the writing that completes it makes another version.
void LocalTime::ZoneFileChanged()
{
    watch_.Watch(zoneFile_);
    const std::optional<FileStamp> stamp = StampOf(zoneFile_);
    if (!stamp || stamp == stampRead_)
        return;
    const FileRead file = Read(zoneFile_);
    if (!file.stamp)
        return;
    stampRead_ = file.stamp;
    if (std::optional<ZoneRules> rules = ZoneRules::FromWholeZoneFile(file.bytes)) {
        rules_ = *rules;
        emit ZoneReloaded();
    }
}

LocalTime::FileStamp LocalTime::FileStamp::Of(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec, status.st_size};
}

std::optional<LocalTime::FileStamp> LocalTime::StampOf(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileStamp::Of(status);
}

// The stamp is the open file's, so it is the version whose bytes are read;
// a writing during the reading makes another version, read again on its
// own event.
LocalTime::FileRead LocalTime::Read(const std::string& path)
{
    FileRead file;
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return file;
    struct stat status {};
    if (fstat(descriptor, &status) == 0) {
        file.stamp = FileStamp::Of(status);
        char buffer[4096];
        ssize_t size = 0;
        while ((size = read(descriptor, buffer, sizeof buffer)) > 0)
            file.bytes.append(buffer, static_cast<std::size_t>(size));
        if (size < 0)
            file.bytes.clear();
    }
    close(descriptor);
    return file;
}
