#include "media/MediaDevice.h"

#include "media/EMCIDeviceError.h"
#include "media/VideoWindow.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <chrono>

namespace {

// A file loads in well under a second; ten seconds is past any slow disk, yet
// short enough that a stuck engine reads as a failure, not a hung program.
constexpr std::chrono::milliseconds kLoadBound{10'000};

// Playing into the end, the engine reports the end a few milliseconds later.
constexpr std::chrono::milliseconds kEndReportBound{1'000};

[[noreturn]] void Fail(const QString& message)
{
    throw EMCIDeviceError(message.toStdString());
}

// A named pipe, socket or device would block the GUI thread inside the
// engine (opening a pipe waits for a writer), so such names never reach it.
// Missing files and folders do: the engine says what is wrong with them.
void RejectUnreadableName(const QString& fileName)
{
    if (fileName.isEmpty())
        Fail(QStringLiteral("No file name given"));
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir())
        Fail(QStringLiteral("\"%1\" is not a regular file.").arg(fileName));
}

// Runs loop until something quits it or bound passes. Timers, painting and
// the engine's reports go on; clicks and keys wait, so that nothing can start
// another command inside this one.
void RunFor(QEventLoop& loop, std::chrono::milliseconds bound)
{
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

MediaDevice::MediaDevice(QWidget* owner)
    : QObject(owner),
      owner_(owner),
      videoSink_(std::make_unique<QVideoSink>()),
      audioOutput_(std::make_unique<QAudioOutput>(this)),
      player_(std::make_unique<QMediaPlayer>(this))
{
    player_->setAudioOutput(audioOutput_.get());
}

MediaDevice::~MediaDevice()
{
    // A player being torn down may still report a state change; nobody is
    // left to hear it.
    disconnect(player_.get(), nullptr, this, nullptr);
}

std::unique_ptr<MediaDevice> MediaDevice::Open(const QString& fileName, QWidget* owner)
{
    RejectUnreadableName(fileName);
    std::unique_ptr<MediaDevice> device(new MediaDevice(owner));
    device->AttachVideoWindow(fileName);
    device->WaitUntilLoaded(fileName);
    device->ShowVideoWindowIfNeeded();
    connect(device->player_.get(), &QMediaPlayer::playbackStateChanged, device.get(),
            &MediaDevice::PlayingChanged);
    return device;
}

void MediaDevice::WaitUntilLoaded(const QString& fileName)
{
    enum class Outcome { Pending, Loaded, Failed };
    Outcome outcome = Outcome::Pending;
    QString firstError;  // later errors only repeat the first in vaguer words

    QEventLoop loop;
    connect(player_.get(), &QMediaPlayer::errorOccurred, &loop,
            [&](QMediaPlayer::Error, const QString& text) {
                if (outcome == Outcome::Pending) {
                    outcome = Outcome::Failed;
                    firstError = text;
                }
                loop.quit();
            });
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &loop,
            [&](QMediaPlayer::MediaStatus status) {
                if (outcome != Outcome::Pending)
                    return;
                switch (status) {
                case QMediaPlayer::LoadedMedia:
                case QMediaPlayer::BufferingMedia:
                case QMediaPlayer::BufferedMedia:
                    outcome = Outcome::Loaded;
                    loop.quit();
                    break;
                case QMediaPlayer::InvalidMedia:
                    outcome = Outcome::Failed;
                    loop.quit();
                    break;
                default:
                    break;
                }
            });

    player_->setSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    if (outcome == Outcome::Pending)
        RunFor(loop, kLoadBound);

    switch (outcome) {
    case Outcome::Loaded:
        return;
    case Outcome::Pending:
        Fail(QStringLiteral("The media engine did not load the file within %1 seconds")
                 .arg(std::chrono::duration_cast<std::chrono::seconds>(kLoadBound).count()));
    case Outcome::Failed:
        if (firstError.isEmpty())
            firstError = player_->errorString();
        Fail(firstError.isEmpty() ? QStringLiteral("Unknown error code") : firstError);
    }
}

void MediaDevice::AttachVideoWindow(const QString& fileName)
{
    videoWindow_ = std::make_unique<VideoWindow>(owner_, *videoSink_);
    videoWindow_->setWindowTitle(QFileInfo(fileName).fileName());
    player_->setVideoSink(videoSink_.get());
}

void MediaDevice::ShowVideoWindowIfNeeded()
{
    if (HasVideo()) {
        videoWindow_->show();
        return;
    }
    videoWindow_.reset();
}

bool MediaDevice::IsPlaying() const
{
    return player_->playbackState() == QMediaPlayer::PlayingState;
}

bool MediaDevice::HasVideo() const
{
    return player_->hasVideo();
}

qint64 MediaDevice::Length() const
{
    return player_->duration();
}

qint64 MediaDevice::Position() const
{
    return player_->position();
}

bool MediaDevice::AtEnd() const
{
    return player_->mediaStatus() == QMediaPlayer::EndOfMedia
        || (Length() > 0 && Position() >= Length());
}

void MediaDevice::Play()
{
    if (AtEnd())
        player_->setPosition(0);
    if (videoWindow_)
        videoWindow_->show();
    player_->play();
}

void MediaDevice::Pause()
{
    if (IsPlaying())
        player_->pause();
}

// While playing, seek first, then pause: the engine's seek waits for a pause
// still in progress, and with video that pause needs the GUI thread, which
// the wait would stall for a third of a second. A seek also ends the engine's
// end-of-media state, so that the pause does not rewind and a later play()
// starts here; only a seek to where it already is does nothing at all.
// Paused, not merely stopped, the engine shows the picture there.
void MediaDevice::Seek(qint64 position)
{
    const qint64 target = std::clamp<qint64>(position, 0, std::max<qint64>(Length(), 0));
    if (IsPlaying()) {
        player_->setPosition(target);
        if (target >= Length()) {
            WaitForEndReport();
            if (!IsPlaying())
                return;  // stopped at the end by itself
        }
        player_->pause();
        return;
    }
    if (target == Position())
        return;
    player_->setPosition(target);
    if (player_->playbackState() != QMediaPlayer::PausedState)
        player_->pause();
}

// Playing into the end makes the engine report the end of the media a
// moment later; reported after the next command it would stop that one.
void MediaDevice::WaitForEndReport()
{
    QEventLoop loop;
    connect(player_.get(), &QMediaPlayer::playbackStateChanged, &loop, &QEventLoop::quit);
    if (IsPlaying())
        RunFor(loop, kEndReportBound);
}
