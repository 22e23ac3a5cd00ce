#pragma once
// One media file open in the media engine: a QMediaPlayer with its audio
// output, and, for a file with video, a window of its own showing the picture.
// Open() returns only once the engine has loaded the file; destroying the
// device closes the file and its window. Knows nothing of buttons.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QAudioOutput;
class QMediaPlayer;
class QSocketNotifier;
class VideoSinkThread;
class VideoWindow;
class QWidget;
typedef struct _GMainContext GMainContext;

class MediaDevice : public QObject {
    Q_OBJECT

public:
    // Opens fileName and waits, with the event loop running but user input
    // held back, until the engine has loaded it or failed. The device and
    // the video window are parented to owner, so that they are its children
    // while open. Throws EMCIDeviceError with the engine's text ("Resource
    // not found." for a missing file), "Unknown error code" when the engine
    // gives none, or a text of its own for a name that cannot be handed to
    // the engine (a named pipe would block the GUI thread in the engine).
    static std::unique_ptr<MediaDevice> Open(const QString& fileName, QWidget* owner);

    // Closes the file without waiting on the engine for more than a moment:
    // the engine's own teardown finishes on a thread of its own
    // (EngineTeardown.h).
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

    // Starts playing from the current position and returns at once.
    void Play();
    // Halts where it is (unlike QMediaPlayer::stop(), which rewinds): the
    // next Play() continues from there.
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
    void WatchBus();
    void PumpBus();
    void IssueSeek();
    void SeekLanded();
    void SettleSeek();
    void WaitUntilLoaded(const QString& fileName);
    void WaitForEndReport();
    // The video sink is in place before the file loads: Qt's GStreamer
    // output starts on the GUI thread, and started later it would block that
    // thread for a second at the first seek. It stays for a file without
    // video too, which only drops the window: taking the sink away from a
    // loaded file makes the engine end a stream whose length it can only
    // estimate (a constant-rate MP3) as soon as it starts playing.
    void AttachVideoWindow(const QString& fileName);
    void ShowVideoWindowIfNeeded();

    QWidget* owner_;
    // The player reports to a context of its own rather than the GUI
    // thread's: this device dispatches it while the file is open, and
    // nobody once the player is handed over to its teardown, so that no
    // report runs on the GUI thread while another thread destroys the player.
    GMainContext* busContext_ = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> busNotifiers_;
    // Children of this device while open; the destructor hands them over.
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audioOutput_ = nullptr;
    // Where the player renders its frames, for a file with video.
    VideoSinkThread* videoThread_ = nullptr;
    std::unique_ptr<VideoWindow> videoWindow_;
    // Seeking with a picture (Seek()): where the commands so far lead, the
    // target the engine is on its way to, and whether it is still on its way.
    std::optional<qint64> seekTarget_;
    qint64 seekIssued_ = 0;
    bool seekInFlight_ = false;
    QTimer seekBound_;
    std::chrono::milliseconds closeWait_;
};
