#include "media/MediaDevice.h"

#include "media/EMCIDeviceError.h"
#include "media/EngineTeardown.h"
#include "media/VideoWindow.h"

#include <glib.h>

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <array>
#include <chrono>

namespace {

// A file loads in well under a second; ten seconds is past any slow disk, yet
// short enough that a stuck engine reads as a failure, not a hung program.
constexpr std::chrono::milliseconds kLoadBound{10'000};

// Playing into the end, the engine reports the end a few milliseconds later.
constexpr std::chrono::milliseconds kEndReportBound{1'000};

// A seek shows its frame within milliseconds; one that shows none in this
// time counts as done all the same.
constexpr std::chrono::milliseconds kSeekBound{250};

// A player's teardown takes a few milliseconds; one that takes longer is
// stuck in its source and finishes on its own thread later.
constexpr std::chrono::milliseconds kTeardownWait{500};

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
    : QObject(owner), owner_(owner), busContext_(g_main_context_new()), closeWait_(kTeardownWait)
{
    // The player's pipeline watches its message bus from the thread-default
    // context of the thread that makes it.
    g_main_context_push_thread_default(busContext_);
    player_ = new QMediaPlayer(this);
    g_main_context_pop_thread_default(busContext_);
    audioOutput_ = new QAudioOutput(this);
    player_->setAudioOutput(audioOutput_);
    WatchBus();
    seekBound_.setSingleShot(true);
    connect(&seekBound_, &QTimer::timeout, this, &MediaDevice::SeekLanded);
}

// The bus is ready to read while it holds a report, so a notifier on each
// descriptor that the context polls dispatches the reports as they come.
void MediaDevice::WatchBus()
{
    std::array<GPollFD, 8> fds{};
    gint priority = 0;
    gint timeout = 0;
    if (!g_main_context_acquire(busContext_))
        return;
    g_main_context_prepare(busContext_, &priority);
    const int count = g_main_context_query(busContext_, G_MAXINT, &timeout, fds.data(),
                                           static_cast<gint>(fds.size()));
    g_main_context_release(busContext_);
    for (int i = 0; i < std::min<int>(count, fds.size()); ++i) {
        auto notifier = std::make_unique<QSocketNotifier>(fds[i].fd, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, &MediaDevice::PumpBus);
        busNotifiers_.push_back(std::move(notifier));
    }
    PumpBus();
}

void MediaDevice::PumpBus()
{
    while (g_main_context_iteration(busContext_, FALSE)) {
    }
}

MediaDevice::~MediaDevice()
{
    // From here on nobody hears the player: its reports stay on its bus.
    busNotifiers_.clear();
    disconnect(player_, nullptr, this, nullptr);
    // Pausing stops the player's position timer, which is not its child and
    // so would stay with the GUI thread. A pause waits for nothing.
    if (IsPlaying())
        player_->pause();
    videoWindow_.reset();
    player_->setParent(nullptr);
    audioOutput_->setParent(nullptr);
    RetireEngine({player_, audioOutput_, videoThread_, busContext_}, closeWait_);
}

std::unique_ptr<MediaDevice> MediaDevice::Open(const QString& fileName, QWidget* owner)
{
    RejectUnreadableName(fileName);
    std::unique_ptr<MediaDevice> device(new MediaDevice(owner));
    device->AttachVideoWindow(fileName);
    device->WaitUntilLoaded(fileName);
    device->ShowVideoWindowIfNeeded();
    connect(device->player_, &QMediaPlayer::playbackStateChanged, device.get(),
            &MediaDevice::PlayingChanged);
    return device;
}

void MediaDevice::WaitUntilLoaded(const QString& fileName)
{
    enum class Outcome { Pending, Loaded, Failed };
    Outcome outcome = Outcome::Pending;
    QString firstError;  // later errors only repeat the first in vaguer words

    QEventLoop loop;
    connect(player_, &QMediaPlayer::errorOccurred, &loop,
            [&](QMediaPlayer::Error, const QString& text) {
                if (outcome == Outcome::Pending) {
                    outcome = Outcome::Failed;
                    firstError = text;
                }
                loop.quit();
            });
    connect(player_, &QMediaPlayer::mediaStatusChanged, &loop,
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
    videoThread_ = new VideoSinkThread;
    videoWindow_ = std::make_unique<VideoWindow>(owner_);
    videoWindow_->setWindowTitle(QFileInfo(fileName).fileName());
    videoWindow_->ShowFramesOf(videoThread_->Sink());
    videoThread_->Start();
    player_->setVideoSink(videoThread_->Sink());
}

// Paused rather than stopped, the engine shows the picture at the start, as
// a player shows a video it has not started.
void MediaDevice::ShowVideoWindowIfNeeded()
{
    if (HasVideo()) {
        connect(videoWindow_.get(), &VideoWindow::FrameShown, this, &MediaDevice::SeekLanded);
        videoWindow_->show();
        player_->pause();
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
    return seekTarget_ ? *seekTarget_ : player_->position();
}

bool MediaDevice::AtEnd() const
{
    if (seekTarget_)
        return Length() > 0 && *seekTarget_ >= Length();
    return player_->mediaStatus() == QMediaPlayer::EndOfMedia
        || (Length() > 0 && Position() >= Length());
}

void MediaDevice::Play()
{
    SettleSeek();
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
// still in progress. A seek also ends the engine's end-of-media state, so
// that the pause does not rewind and a later play() starts here; only a seek
// to where it already is does nothing at all. Paused, not merely stopped, the
// engine shows the picture there.
//
// Halted with a picture, a seek is done once its frame arrives; seeks asked
// for meanwhile only move the target, and the engine goes on to the last
// one. So clicks faster than the engine never queue up behind it, and
// Position() says at once where they lead.
void MediaDevice::Seek(qint64 position)
{
    const qint64 target = std::clamp<qint64>(position, 0, std::max<qint64>(Length(), 0));
    if (videoWindow_ && !IsPlaying()) {
        if (target == Position())
            return;
        seekTarget_ = target;
        if (!seekInFlight_)
            IssueSeek();
        return;
    }
    if (IsPlaying()) {
        player_->setPosition(target);
        if (target >= Length()) {
            WaitForEndReport();
            if (!IsPlaying())
                return;  // stopped at the end by itself
        }
        player_->pause();
        // Playing went on between the seek and the pause (on a busy machine
        // for tens of milliseconds); halted, a seek lands exactly.
        if (player_->position() != target)
            player_->setPosition(target);
        return;
    }
    if (target == Position())
        return;
    player_->setPosition(target);
    if (player_->playbackState() != QMediaPlayer::PausedState)
        player_->pause();
}

void MediaDevice::IssueSeek()
{
    seekInFlight_ = true;
    seekIssued_ = *seekTarget_;
    player_->setPosition(seekIssued_);
    if (player_->playbackState() != QMediaPlayer::PausedState)
        player_->pause();
    seekBound_.start(kSeekBound);
}

// A frame arrived, or the engine took too long to show one.
void MediaDevice::SeekLanded()
{
    if (!seekInFlight_)
        return;
    seekInFlight_ = false;
    seekBound_.stop();
    if (seekTarget_ && *seekTarget_ != seekIssued_)
        IssueSeek();
    else
        seekTarget_.reset();
}

// Hands the engine the last target now, for a command that starts from it.
void MediaDevice::SettleSeek()
{
    if (!seekTarget_)
        return;
    if (*seekTarget_ != seekIssued_)
        player_->setPosition(*seekTarget_);
    seekTarget_.reset();
    seekInFlight_ = false;
    seekBound_.stop();
}

// Playing into the end makes the engine report the end of the media a
// moment later; reported after the next command it would stop that one.
void MediaDevice::WaitForEndReport()
{
    QEventLoop loop;
    connect(player_, &QMediaPlayer::playbackStateChanged, &loop, &QEventLoop::quit);
    if (IsPlaying())
        RunFor(loop, kEndReportBound);
}
