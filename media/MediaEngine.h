#pragma once
// The engine side of one open file: a QMediaPlayer with its audio output,
// rendering into a video sink of its own thread. Lives on the file's engine
// thread (EngineThread.h) and is only ever called there; the GUI thread reads
// what it last published (EngineView), never the player itself. Knows
// nothing of buttons or windows.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// What the GUI thread knows of the engine: published after every command and
// every change the engine reports.
struct EngineView {
    bool playing = false;
    bool hasVideo = false;
    bool atEnd = false;
    qint64 length = 0;    // milliseconds
    qint64 position = 0;  // milliseconds; where pending seeks lead
};

// The view, shared by the engine thread, which writes it, and the GUI
// thread, which reads it.
class SharedEngineView {
public:
    EngineView Get() const
    {
        std::lock_guard lock(mutex_);
        return view_;
    }
    void Set(const EngineView& view)
    {
        std::lock_guard lock(mutex_);
        view_ = view;
    }
    // Whether the engine has returned from taking the file; loading goes
    // on after.
    bool SourceTaken() const { return sourceTaken_.load(); }
    void MarkSourceTaken() { sourceTaken_.store(true); }

private:
    mutable std::mutex mutex_;
    EngineView view_;
    std::atomic<bool> sourceTaken_{false};
};

class MediaEngine : public QObject {
    Q_OBJECT

public:
    MediaEngine(std::shared_ptr<SharedEngineView> view, QVideoSink* sink);
    ~MediaEngine() override;

    // Loads fileName, waiting until the engine has loaded it or failed.
    // Throws EMCIDeviceError with the engine's text ("Resource not found."
    // for a missing file), "Unknown error code" when the engine gives none,
    // or a text of its own for a name that cannot be handed to the engine.
    void Open(const QString& fileName);

    // Starts playing from the current position.
    void Play();
    // Halts where it is (unlike QMediaPlayer::stop(), which rewinds).
    void Pause();
    // Moves to position (clamped to the media) and halts there. With a
    // picture shown, returns before the engine gets there; seeks that come
    // faster than the engine merge into the last.
    void Seek(qint64 position);
    // A frame arrived in the window.
    void FrameShown();

    // The failure text of a load that did not finish in time.
    static QString LoadTimeoutText();

signals:
    // Playing started or ended, by a command or by reaching the end; the
    // view is already published.
    void PlayingChanged();

private:
    bool IsPlaying() const;
    qint64 Length() const;
    qint64 Position() const;
    bool AtEnd() const;
    void Publish();
    void IssueSeek();
    void SeekLanded();
    void SettleSeek();
    void WaitUntilLoaded(const QString& fileName);
    void WaitForEndReport();

    // Shared with the device, which may be closed before the engine is gone.
    std::shared_ptr<SharedEngineView> view_;
    QMediaPlayer* player_;
    QAudioOutput* audioOutput_;
    bool pictureShown_ = false;
    // Seeking with a picture (Seek()): where the commands so far lead, the
    // target the engine is on its way to, and whether it is still on its way.
    std::optional<qint64> seekTarget_;
    qint64 seekIssued_ = 0;
    bool seekInFlight_ = false;
    QTimer seekBound_;
};
