#include "media/MediaEngine.h"

#include "media/EMCIDeviceError.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <utility>

namespace {

// A file loads in well under a second; ten seconds is past any slow disk, yet
// short enough that a stuck engine reads as a failure, not a hung program.
constexpr std::chrono::milliseconds kLoadBound{10'000};

// Playing into the end, the engine reports the end a few milliseconds later.
constexpr std::chrono::milliseconds kEndReportBound{1'000};

// A seek shows its frame within milliseconds; one that shows none in this
// time counts as done all the same.
constexpr std::chrono::milliseconds kSeekBound{250};

[[noreturn]] void Fail(const QString& message)
{
    throw EMCIDeviceError(message.toStdString());
}

// A named pipe, socket or device given by name is refused with a clear
// text rather than left to time out. Missing files and folders do reach the
// engine: it says what is wrong with them.
void RejectUnreadableName(const QString& fileName)
{
    if (fileName.isEmpty())
        Fail(QStringLiteral("No file name given"));
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir())
        Fail(QStringLiteral("\"%1\" is not a regular file.").arg(fileName));
}

// Runs loop until something quits it or bound passes.
void RunFor(QEventLoop& loop, std::chrono::milliseconds bound)
{
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

MediaEngine::MediaEngine(std::shared_ptr<SharedEngineView> view, QVideoSink* sink)
    : view_(std::move(view)), player_(new QMediaPlayer(this)), audioOutput_(new QAudioOutput(this))
{
    player_->setAudioOutput(audioOutput_);
    // The sink is in place before the file loads, and stays for a file
    // without video too: taking the sink away from a loaded file makes the
    // engine end a stream whose length it can only estimate (a constant-rate
    // MP3) as soon as it starts playing.
    player_->setVideoSink(sink);
    seekBound_.setSingleShot(true);
    connect(&seekBound_, &QTimer::timeout, this, &MediaEngine::SeekLanded);
}

MediaEngine::~MediaEngine()
{
    disconnect(player_, nullptr, this, nullptr);
    if (IsPlaying())
        player_->pause();
}

void MediaEngine::Open(const QString& fileName)
{
    RejectUnreadableName(fileName);
    WaitUntilLoaded(fileName);
    pictureShown_ = player_->hasVideo();
    // Paused rather than stopped, the engine shows the picture at the
    // start, as a player shows a video it has not started.
    if (pictureShown_)
        player_->pause();
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] {
        Publish();
        emit PlayingChanged();
    });
    connect(player_, &QMediaPlayer::positionChanged, this, &MediaEngine::Publish);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, &MediaEngine::Publish);
    connect(player_, &QMediaPlayer::durationChanged, this, &MediaEngine::Publish);
    Publish();
}

void MediaEngine::WaitUntilLoaded(const QString& fileName)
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
    view_->MarkSourceTaken();
    if (outcome == Outcome::Pending)
        RunFor(loop, kLoadBound);

    switch (outcome) {
    case Outcome::Loaded:
        return;
    case Outcome::Pending:
        Fail(LoadTimeoutText());
    case Outcome::Failed:
        if (firstError.isEmpty())
            firstError = player_->errorString();
        Fail(firstError.isEmpty() ? QStringLiteral("Unknown error code") : firstError);
    }
}

QString MediaEngine::LoadTimeoutText()
{
    return QStringLiteral("The media engine did not load the file within %1 seconds")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(kLoadBound).count());
}

bool MediaEngine::IsPlaying() const
{
    return player_->playbackState() == QMediaPlayer::PlayingState;
}

qint64 MediaEngine::Length() const
{
    return player_->duration();
}

qint64 MediaEngine::Position() const
{
    return seekTarget_ ? *seekTarget_ : player_->position();
}

bool MediaEngine::AtEnd() const
{
    if (seekTarget_)
        return Length() > 0 && *seekTarget_ >= Length();
    return player_->mediaStatus() == QMediaPlayer::EndOfMedia
        || (Length() > 0 && Position() >= Length());
}

void MediaEngine::Publish()
{
    view_->Set({IsPlaying(), pictureShown_, AtEnd(), Length(), Position()});
}

void MediaEngine::Play()
{
    SettleSeek();
    if (AtEnd())
        player_->setPosition(0);
    player_->play();
    Publish();
}

void MediaEngine::Pause()
{
    if (IsPlaying())
        player_->pause();
    Publish();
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
void MediaEngine::Seek(qint64 position)
{
    const qint64 target = std::clamp<qint64>(position, 0, std::max<qint64>(Length(), 0));
    if (pictureShown_ && !IsPlaying()) {
        if (target != Position()) {
            seekTarget_ = target;
            if (!seekInFlight_)
                IssueSeek();
        }
    } else if (IsPlaying()) {
        player_->setPosition(target);
        if (target >= Length())
            WaitForEndReport();
        if (IsPlaying()) {
            player_->pause();
            // Playing went on between the seek and the pause (on a busy
            // machine for tens of milliseconds); halted, a seek lands exactly.
            if (player_->position() != target)
                player_->setPosition(target);
        }
        // else it stopped at the end by itself
    } else if (target != Position()) {
        player_->setPosition(target);
        if (player_->playbackState() != QMediaPlayer::PausedState)
            player_->pause();
    }
    Publish();
}

void MediaEngine::IssueSeek()
{
    seekInFlight_ = true;
    seekIssued_ = *seekTarget_;
    player_->setPosition(seekIssued_);
    if (player_->playbackState() != QMediaPlayer::PausedState)
        player_->pause();
    seekBound_.start(kSeekBound);
}

void MediaEngine::FrameShown()
{
    SeekLanded();
}

// A frame arrived, or the engine took too long to show one.
void MediaEngine::SeekLanded()
{
    if (!seekInFlight_)
        return;
    seekInFlight_ = false;
    seekBound_.stop();
    if (seekTarget_ && *seekTarget_ != seekIssued_)
        IssueSeek();
    else
        seekTarget_.reset();
    Publish();
}

// Hands the engine the last target now, for a command that starts from it.
void MediaEngine::SettleSeek()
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
void MediaEngine::WaitForEndReport()
{
    QEventLoop loop;
    connect(player_, &QMediaPlayer::playbackStateChanged, &loop, &QEventLoop::quit);
    if (IsPlaying())
        RunFor(loop, kEndReportBound);
}
