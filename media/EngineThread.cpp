#include "media/EngineThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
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

EngineThread::EngineThread(VideoSinkThread* videoThread)
    : context_(new QObject), videoThread_(videoThread)
{
    setObjectName(QStringLiteral("media engine"));
    context_->moveToThread(this);
    if (videoThread_)
        videoThread_->moveToThread(this);
}

void EngineThread::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(context_, [this, call = std::move(call)] {
        call();
        emit Answered();
    }, Qt::QueuedConnection);
}

void EngineThread::run()
{
    exec();
    // Calls posted after the end are dropped with the context.
    if (cleanup_)
        cleanup_();
    delete context_;
    if (videoThread_) {
        videoThread_->Finish();
        delete videoThread_;
    }
}

namespace {

// Engine threads retired and not yet freed, in the order retired. GUI
// thread only.
std::vector<EngineThread*>& Pending()
{
    static std::vector<EngineThread*> pending;
    return pending;
}

bool IsPending(const EngineThread* thread)
{
    const auto& pending = Pending();
    return std::find(pending.begin(), pending.end(), thread) != pending.end();
}

// Frees a finished thread once, whichever of its finished report and a wait
// sees it first.
void Free(EngineThread* thread)
{
    auto& pending = Pending();
    const auto found = std::find(pending.begin(), pending.end(), thread);
    if (found == pending.end())
        return;
    pending.erase(found);
    thread->wait();
    delete thread;
}

// Runs the event loop, user input held back, until thread finishes or the
// deadline passes.
void WaitFor(EngineThread* thread, const QDeadlineTimer& deadline)
{
    if (!thread->isFinished() && !deadline.hasExpired()) {
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::milliseconds(deadline.remainingTime()), &loop, &QEventLoop::quit);
        if (!thread->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Its finished report may have freed it already.
    if (IsPending(thread) && thread->isFinished())
        Free(thread);
}

} // namespace

void RetireEngine(EngineThread* thread, std::chrono::milliseconds wait)
{
    Pending().push_back(thread);
    QObject::disconnect(thread, &EngineThread::Answered, nullptr, nullptr);
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(),
                     [thread] { Free(thread); }, Qt::QueuedConnection);
    thread->quit();
    WaitFor(thread, QDeadlineTimer(wait));
}

void AwaitRetiredEngines(std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    for (EngineThread* thread : std::vector<EngineThread*>(Pending())) {
        if (thread->wait(deadline))
            Free(thread);
    }
}

int PendingEngineTeardowns()
{
    return static_cast<int>(Pending().size());
}
