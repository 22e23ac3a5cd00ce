#pragma once
// One media file open in the media engine, as the GUI thread sees it: the
// engine itself (MediaEngine.h) runs on a thread of its own (EngineThread.h),
// and a file with video gets a window of its own showing the picture. Open()
// returns once the engine has loaded the file; destroying the device closes
// the file and its window. The GUI thread never waits on the engine for more
// than a bounded while. Knows nothing of buttons.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class EngineThread;
class MediaEngine;
class SharedEngineView;
class VideoWindow;
class QDeadlineTimer;
class QVideoSink;
class QWidget;
struct EngineSlot;

class MediaDevice : public QObject {
    Q_OBJECT

public:
    // Opens fileName and waits, with the event loop running but user input
    // held back, until the engine has loaded it or failed. The device and
    // the video window are parented to owner, so that they are its children
    // while open. Throws EMCIDeviceError with the engine's text ("Resource
    // not found." for a missing file), "Unknown error code" when the engine
    // gives none, or a text of its own for a name that cannot be handed to
    // the engine or a load that does not finish in time.
    static std::unique_ptr<MediaDevice> Open(const QString& fileName, QWidget* owner);

    // Closes the file without waiting on the engine for more than a moment:
    // what the engine has not finished by then finishes on its thread.
    ~MediaDevice() override;
    // For the end of the program: closing then delivers no events while it
    // waits, and waits not at all (the windows around it are being
    // destroyed); see AwaitRetiredEngines().
    void CloseWithoutWaiting() { closeWait_ = {}; }

    bool IsPlaying() const;
    bool HasVideo() const;
    // Both in milliseconds; Position() is Length() at the end of the media.
    qint64 Length() const;
    qint64 Position() const;
    bool AtEnd() const;

    // Starts playing from the current position.
    void Play();
    // Halts where it is: the next Play() continues from there.
    void Pause();
    // Moves to position (clamped to the media) and halts there. With a
    // picture, returns before the engine gets there (Position() already says
    // where); seeks that come faster than the engine merge into the last.
    void Seek(qint64 position);

signals:
    // Playing started or ended, by a command or by reaching the end.
    void PlayingChanged();

private:
    explicit MediaDevice(QWidget* owner);
    // Makes the engine and hands it the file, by deadline. With mayGiveUp,
    // returns false for an engine stuck taking the file, which is left to
    // its thread.
    bool Load(const QString& fileName, const QDeadlineTimer& deadline, bool mayGiveUp);
    // Runs command on the engine, on its thread; see Run().
    void Command(std::function<void(MediaEngine&)> command);
    // Runs call on the engine thread and waits for it, with the event loop
    // running but user input held back, at most bound. A failure the call
    // throws is thrown here; so is noAnswer, for a call that does not return
    // in time and for every one after it. Returns false, with nothing
    // thrown, once stuck (asked every tenth of a second) says to give up.
    bool Run(std::function<void()> call, std::chrono::milliseconds bound, const QString& noAnswer,
             const std::function<bool()>& stuck = {});

    QWidget* owner_;
    std::shared_ptr<SharedEngineView> view_;
    // The engine, made and destroyed on its thread.
    std::shared_ptr<EngineSlot> slot_;
    EngineThread* thread_ = nullptr;
    // Where the engine renders its frames; lives on a thread of its own.
    QVideoSink* sink_ = nullptr;
    std::unique_ptr<VideoWindow> videoWindow_;
    // Set once a command went unanswered: later ones fail at once.
    bool unanswered_ = false;
    std::chrono::milliseconds closeWait_;
};
