#include "media/EngineTeardown.h"

#include <glib.h>

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QVideoSink>

#include <algorithm>
#include <vector>

VideoSinkThread::VideoSinkThread() : sink_(new QVideoSink)
{
    setObjectName(QStringLiteral("video frames"));
}

void VideoSinkThread::Start()
{
    sink_->moveToThread(this);
    start();
}

void VideoSinkThread::run()
{
    exec();
    delete sink_;
}

void VideoSinkThread::Finish()
{
    if (!isRunning()) {
        delete sink_;  // never started
        sink_ = nullptr;
        return;
    }
    quit();
    wait();
}

namespace {

class Teardown final : public QThread {
public:
    explicit Teardown(const EngineParts& parts) : parts_(parts) {}

protected:
    void run() override
    {
        // Moving the objects here posted the re-arming of their timers to
        // this thread; taken first, so that deleting them disarms them here.
        QCoreApplication::sendPostedEvents();
        delete parts_.player;
        delete parts_.audioOutput;
        if (parts_.busContext)
            g_main_context_unref(parts_.busContext);
        if (parts_.videoThread) {
            parts_.videoThread->Finish();
            delete parts_.videoThread;
        }
    }

private:
    EngineParts parts_;
};

// Teardowns started and not yet freed, in the order started. GUI thread only.
std::vector<Teardown*>& Pending()
{
    static std::vector<Teardown*> pending;
    return pending;
}

bool IsPending(const Teardown* teardown)
{
    const auto& pending = Pending();
    return std::find(pending.begin(), pending.end(), teardown) != pending.end();
}

// Frees a finished teardown once, whichever of its finished report and a
// wait sees it first.
void Free(Teardown* teardown)
{
    auto& pending = Pending();
    const auto found = std::find(pending.begin(), pending.end(), teardown);
    if (found == pending.end())
        return;
    pending.erase(found);
    teardown->wait();
    delete teardown;
}

// Runs the event loop, user input held back, until teardown finishes or the
// deadline passes.
void WaitFor(Teardown* teardown, const QDeadlineTimer& deadline)
{
    if (!teardown->isFinished() && !deadline.hasExpired()) {
        QEventLoop loop;
        QObject::connect(teardown, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::milliseconds(deadline.remainingTime()), &loop, &QEventLoop::quit);
        if (!teardown->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Its finished report may have freed it already.
    if (IsPending(teardown) && teardown->isFinished())
        Free(teardown);
}

} // namespace

void RetireEngine(const EngineParts& parts, std::chrono::milliseconds wait)
{
    auto* teardown = new Teardown(parts);
    Pending().push_back(teardown);
    QObject::connect(teardown, &QThread::finished, QCoreApplication::instance(),
                     [teardown] { Free(teardown); }, Qt::QueuedConnection);
    if (parts.player)
        parts.player->moveToThread(teardown);
    if (parts.audioOutput)
        parts.audioOutput->moveToThread(teardown);
    if (parts.videoThread)
        parts.videoThread->moveToThread(teardown);
    teardown->start();
    WaitFor(teardown, QDeadlineTimer(wait));
}

void AwaitRetiredEngines(std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    for (Teardown* teardown : std::vector<Teardown*>(Pending())) {
        if (teardown->wait(deadline))
            Free(teardown);
    }
}

int PendingEngineTeardowns()
{
    return static_cast<int>(Pending().size());
}
