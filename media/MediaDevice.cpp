#include "media/MediaDevice.h"

#include "media/EMCIDeviceError.h"
#include "media/EngineThread.h"
#include "media/MediaEngine.h"
#include "media/VideoWindow.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <string>

namespace {

using namespace std::chrono_literals;

// Making the first engine of the program loads its plugins, which takes
// seconds under a sanitizer on a busy machine; it waits on no file.
constexpr std::chrono::milliseconds kStartBound = 60s;

// The engine gives up loading after its own bound; this one is for an
// engine thread that does not even get there, stuck in a file system.
constexpr std::chrono::milliseconds kLoadAnswerBound = 12s;

// A command takes milliseconds; the longest waits a second for the end of
// the media. An engine that takes this long is stuck.
constexpr std::chrono::milliseconds kCommandBound = 5s;

// Taking a file returns in milliseconds; the engine starts reading it after.
// An engine that has not returned by then is stuck: in a file system, or in
// the engine's own deadlock between the seek it makes when it takes a file
// and its decoder announcing the streams, which a busy machine meets now and
// then and which never resolves.
constexpr std::chrono::milliseconds kTakeBound = 3s;

// Closing takes a few milliseconds; an engine that takes longer is stuck in
// its source and finishes on its own thread later.
constexpr std::chrono::milliseconds kTeardownWait = 500ms;

QString NoAnswerText(std::chrono::milliseconds bound)
{
    return QStringLiteral("The media engine did not answer within %1 seconds")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

} // namespace

// Where the engine thread keeps the engine. Shared with the calls posted to
// that thread, so that none of them reaches into a device already closed.
struct EngineSlot {
    MediaEngine* engine = nullptr;
};

namespace {

// What a posted call came to; written on the engine thread, read on the GUI
// thread once done.
struct CallOutcome {
    std::atomic<bool> done{false};
    bool failed = false;
    std::string failure;
};

} // namespace

MediaDevice::MediaDevice(QWidget* owner)
    : QObject(owner), owner_(owner), view_(std::make_shared<SharedEngineView>()),
      slot_(std::make_shared<EngineSlot>()), closeWait_(kTeardownWait)
{
    // The list of sound devices lives on the thread that first asks for it,
    // which must be one that outlives every engine thread.
    QMediaDevices::defaultAudioOutput();
    auto* videoThread = new VideoSinkThread;
    sink_ = videoThread->Sink();
    videoWindow_ = std::make_unique<VideoWindow>(owner_);
    videoWindow_->ShowFramesOf(sink_);
    videoThread->Start();
    thread_ = new EngineThread(videoThread);
    thread_->AtEnd([slot = slot_] {
        delete slot->engine;
        slot->engine = nullptr;
    });
    thread_->start();
}

MediaDevice::~MediaDevice()
{
    // Nothing the engine reports while it closes reaches the bar.
    blockSignals(true);
    videoWindow_.reset();
    RetireEngine(thread_, closeWait_);
}

// An engine stuck taking the file is left to its thread and a second one
// gets the file, in the time left; stuck in a file system, the second one
// sticks as well and the load fails at its bound.
std::unique_ptr<MediaDevice> MediaDevice::Open(const QString& fileName, QWidget* owner)
{
    const QDeadlineTimer deadline(kLoadAnswerBound);
    for (bool firstTry = true;; firstTry = false) {
        std::unique_ptr<MediaDevice> device(new MediaDevice(owner));
        if (device->Load(fileName, deadline, firstTry))
            return device;
        device->CloseWithoutWaiting();
    }
}

bool MediaDevice::Load(const QString& fileName, const QDeadlineTimer& deadline, bool mayGiveUp)
{
    videoWindow_->setWindowTitle(QFileInfo(fileName).fileName());
    Run([slot = slot_, view = view_, sink = sink_] { slot->engine = new MediaEngine(view, sink); },
        kStartBound, NoAnswerText(kStartBound));
    QElapsedTimer taking;
    taking.start();
    const auto stuck = [this, &taking, mayGiveUp] {
        return mayGiveUp && taking.elapsed() > kTakeBound.count() && !view_->SourceTaken();
    };
    const bool answered = Run([slot = slot_, fileName] {
        if (slot->engine)
            slot->engine->Open(fileName);
    }, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)), MediaEngine::LoadTimeoutText(),
       stuck);
    if (!answered)
        return false;

    MediaEngine* engine = slot_->engine;
    connect(engine, &MediaEngine::PlayingChanged, this, &MediaDevice::PlayingChanged);
    if (HasVideo()) {
        connect(videoWindow_.get(), &VideoWindow::FrameShown, engine, &MediaEngine::FrameShown);
        videoWindow_->show();
        return true;
    }
    videoWindow_.reset();
    return true;
}

void MediaDevice::Command(std::function<void(MediaEngine&)> command)
{
    Run([slot = slot_, command = std::move(command)] {
        if (slot->engine)
            command(*slot->engine);
    }, kCommandBound, NoAnswerText(kCommandBound));
}

bool MediaDevice::Run(std::function<void()> call, std::chrono::milliseconds bound, const QString& noAnswer,
                      const std::function<bool()>& stuck)
{
    if (unanswered_)
        throw EMCIDeviceError(noAnswer.toStdString());
    auto outcome = std::make_shared<CallOutcome>();
    thread_->Post([outcome, call = std::move(call)] {
        try {
            call();
        } catch (const Exception& failure) {
            outcome->failed = true;
            outcome->failure = failure.Message();
        }
        outcome->done.store(true, std::memory_order_release);
    });

    // Timers, painting and the engine's reports go on meanwhile; clicks and
    // keys wait, so that nothing can start another command inside this one.
    QEventLoop loop;
    connect(thread_, &EngineThread::Answered, &loop, [&] {
        if (outcome->done.load(std::memory_order_acquire))
            loop.quit();
    });
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    bool givenUp = false;
    QTimer watch;
    if (stuck) {
        connect(&watch, &QTimer::timeout, &loop, [&] {
            givenUp = stuck();
            if (givenUp)
                loop.quit();
        });
        watch.start(100);
    }
    if (!outcome->done.load(std::memory_order_acquire))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (givenUp && !outcome->done.load(std::memory_order_acquire))
        return false;

    if (!outcome->done.load(std::memory_order_acquire)) {
        unanswered_ = true;
        throw EMCIDeviceError(noAnswer.toStdString());
    }
    // What the engine reported while it ran the call reaches the bar before
    // the command returns, as it would from an engine on this thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (outcome->failed)
        throw EMCIDeviceError(outcome->failure);
    return true;
}

bool MediaDevice::IsPlaying() const
{
    return view_->Get().playing;
}

bool MediaDevice::HasVideo() const
{
    return view_->Get().hasVideo;
}

qint64 MediaDevice::Length() const
{
    return view_->Get().length;
}

qint64 MediaDevice::Position() const
{
    return view_->Get().position;
}

bool MediaDevice::AtEnd() const
{
    return view_->Get().atEnd;
}

void MediaDevice::Play()
{
    if (videoWindow_)
        videoWindow_->show();
    Command([](MediaEngine& engine) { engine.Play(); });
}

void MediaDevice::Pause()
{
    Command([](MediaEngine& engine) { engine.Pause(); });
}

void MediaDevice::Seek(qint64 position)
{
    Command([position](MediaEngine& engine) { engine.Seek(position); });
}
