#pragma once
// One media file open in the media engine (GStreamer), as the transport bar
// sees it: a pipeline of its own whose sound goes to the system's sound
// output and whose pictures go to a window of its own. Every command returns
// at once: the device keeps the state its commands lead to (playing or not,
// the position) and answers from it, while the pipeline catches up on its own
// threads and reports back on the GUI thread's event loop. Only Open() waits.
// Knows nothing of buttons.

#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QEventLoop;
class QWidget;
class VideoWindow;
struct EngineReports;
typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

class MediaDevice : public QObject {
    Q_OBJECT

public:
    // Opens fileName (a path, or a file: URI given in its place) and waits,
    // with timers and painting going on but no input taken from the user
    // (shell/InputHold.h), until the engine has loaded it, stopped at its
    // start with its first picture shown, or failed. A close of the main
    // window while it waits ends the program as ever: the load is abandoned
    // and the result is null. The device and its video window are parented to
    // owner. Throws EMCIDeviceError with a sentence saying what is wrong:
    // the name is a URI of something other than a local file, the file is
    // missing, not a regular file, not readable, not a media file, needs a
    // decoder that is not installed, its network source could not be
    // reached, or it did not load in time.
    static std::unique_ptr<MediaDevice> Open(const QString& fileName, QWidget* owner);

    // Closes the file without waiting: the pipeline is taken down on one of
    // the engine's own threads, however long its source takes to let go.
    ~MediaDevice() override;

    // Waits until every pipeline closed so far is down and let go, but no
    // longer than bound: as the program ends, so that the engine's threads
    // are done before the application object goes, and a source that never
    // lets go cannot hold the end. Whether all are down.
    static bool FinishClosing(std::chrono::milliseconds bound);

    bool IsPlaying() const { return playing_; }
    bool HasVideo() const { return videoWindow_ != nullptr; }
    // Both in milliseconds; Position() is Length() at the end of the media.
    qint64 Length() const { return length_; }
    qint64 Position() const;
    bool AtEnd() const;

    // Starts playing from the current position.
    void Play();
    // Halts where it is: the next Play() continues from there.
    void Pause();
    // Halts and moves to position (clamped to the media). Position() says at
    // once where it leads; seeks that come while the engine is still on its
    // way to an earlier one merge into the last.
    void Seek(qint64 position);

    // Takes up a report of the engine, handed over to the GUI thread.
    void Receive(GstMessage* message);
    // Takes up the engine's report that it has stopped after an error.
    void StoppedAfterError();

signals:
    // Playing started or ended, by a command or by reaching the end.
    void PlayingChanged();

private:
    MediaDevice(const QString& fileName, QWidget* owner);
    bool Load();  // false when abandoned
    void SeekDone();
    void IssueSeek(qint64 position);
    void QueryLength();
    void Interrupt();
    void MakeFramesAt(QSize size);
    void Restart();
    void Restarted();

    QString fileName_;
    GstElement* pipeline_ = nullptr;
    // What the engine's threads hand over to this thread.
    std::shared_ptr<EngineReports> reports_;
    std::unique_ptr<VideoWindow> videoWindow_;
    GstElement* frameSink_ = nullptr;  // the pipeline's, where frames are handed over
    QSize frameSize_;                  // that they are made at; empty: their own

    bool playing_ = false;
    bool atEnd_ = false;
    qint64 length_ = 0;
    qint64 position_ = 0;  // where the last command left it, or leads
    // A seek the engine is on its way to, and the one to issue after it.
    bool seeking_ = false;
    std::optional<qint64> nextSeek_;
    // After an error: the pipeline on its way to the ready state, there, or
    // on its way back, and whether a command came while it was on its way
    // down.
    enum class Recovery { None, Stopping, Stopped, Starting };
    Recovery recovery_ = Recovery::None;
    bool restartWanted_ = false;

    // While Open() waits: the loop, and how the load ended.
    QEventLoop* loading_ = nullptr;
    bool loaded_ = false;
    QString failure_;
    QString missingDecoder_;
};
