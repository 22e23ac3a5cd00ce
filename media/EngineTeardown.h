#pragma once
// Closing a file in the media engine can block for as long as whatever the
// engine reads from blocks: destroying a player sets its pipeline to the null
// state, which waits for its source threads, and a source stuck opening a
// named pipe without a writer, a device or a file on a hung mount never
// returns. So the GUI thread never destroys a player itself: it hands the
// player, with everything the player renders into, to a thread of its own
// and waits for that thread only for a short while, with timers and painting
// going on. A teardown that takes longer finishes on its own once the source
// lets go, and then frees the player, its file and its memory.

#include <QThread>

#include <chrono>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
typedef struct _GMainContext GMainContext;

// The thread that a video sink lives on: the engine's renderer hands each
// frame to the sink's thread and waits for it there, so a sink on the GUI
// thread would stall every seek until the GUI thread is free again, and the
// GUI thread waits on the seek. Deletes the sink when it ends.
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

struct EngineParts {
    // Both live on the GUI thread and have no parent. The player goes first,
    // then its audio output.
    QMediaPlayer* player = nullptr;
    QAudioOutput* audioOutput = nullptr;
    // The sink that the player renders into until it is gone, with its
    // thread, which is finished last. Lives on the GUI thread; may be null.
    VideoSinkThread* videoThread = nullptr;
    // The context that the player's message bus reports to; nobody may
    // dispatch it any more. Released after the player.
    GMainContext* busContext = nullptr;
};

// Starts the teardown of parts on a thread of its own and returns once it has
// finished or wait has passed. Events other than user input are delivered
// meanwhile; with no wait, none are.
void RetireEngine(const EngineParts& parts, std::chrono::milliseconds wait);

// At the end of the media gadget: waits up to bound for every teardown still
// going, delivering no events (the windows around are being destroyed), and
// frees the threads of those that finished. Teardowns still stuck are left to
// the end of the program.
void AwaitRetiredEngines(std::chrono::milliseconds bound);

// How many teardowns have not finished yet.
int PendingEngineTeardowns();
