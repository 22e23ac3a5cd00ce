#pragma once
// Every call into the media engine can block for as long as whatever the
// engine reads from blocks: opening a file on a hung mount, setting a
// pipeline to the null state while its source waits on a named pipe without
// a writer, a state change stuck behind a streaming thread. So the GUI thread
// never calls the engine: each open file gets a thread of its own that makes
// the engine, runs every command and query on it and destroys it, and the
// GUI thread waits for that thread only for a bounded while, with timers and
// painting going on. A thread that outlives its wait (a close that takes
// longer, a command that never returns) finishes on its own once the engine
// lets go, and then frees the engine, its file and its memory.

#include <QThread>

#include <chrono>
#include <functional>

class QVideoSink;

// The thread that a video sink lives on: the engine's renderer hands each
// frame to the sink's thread and waits for it there, so a sink on a busy
// thread would stall every seek until that thread is free again. Deletes the
// sink when it ends.
class VideoSinkThread final : public QThread {
    Q_OBJECT

public:
    // Makes the sink, on the calling thread until Start().
    VideoSinkThread();
    QVideoSink* Sink() const { return sink_; }
    // Moves the sink here and starts. Before the sink renders anything: the
    // renderer stays with the thread the sink had when it was made.
    void Start();
    // Ends the thread, and with it the sink, and returns when both are gone.
    void Finish();

protected:
    void run() override;

private:
    QVideoSink* sink_;
};

// One open file's engine thread. Calls posted to it run in order on it, in
// its event loop, which also carries the engine's own timers and reports.
class EngineThread final : public QThread {
    Q_OBJECT

public:
    // videoThread, which may be null, is finished after the engine is gone.
    explicit EngineThread(VideoSinkThread* videoThread);

    // Runs call on this thread; returns at once.
    void Post(std::function<void()> call);
    // What is to run on this thread as it ends, to destroy the engine. Set
    // from this thread.
    void AtEnd(std::function<void()> cleanup) { cleanup_ = std::move(cleanup); }

    // The object that calls run in: for connections whose slots must run
    // on this thread.
    QObject* Context() const { return context_; }

signals:
    // A posted call has returned.
    void Answered();

protected:
    void run() override;

private:
    QObject* context_;
    VideoSinkThread* videoThread_;
    std::function<void()> cleanup_;
};

// Ends thread: its loop stops, its engine is destroyed there, and this returns
// once that has finished or wait has passed. Events other than user input are
// delivered meanwhile; with no wait, none are. The thread is freed when it
// finishes, however long that takes.
void RetireEngine(EngineThread* thread, std::chrono::milliseconds wait);

// At the end of the media gadget: waits up to bound for every engine thread
// still ending, delivering no events (the windows around are being
// destroyed), and frees those that finished. Threads still stuck are left to
// the end of the program.
void AwaitRetiredEngines(std::chrono::milliseconds bound);

// How many retired engine threads have not finished yet.
int PendingEngineTeardowns();
