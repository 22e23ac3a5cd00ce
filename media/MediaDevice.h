#pragma once
// One media file open in the media engine: a QMediaPlayer with its audio
// output, and, for a file with video, a window of its own showing the picture.
// Open() returns only once the engine has loaded the file; destroying the
// device closes the file and its window. Knows nothing of buttons.

#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class VideoWindow;
class QWidget;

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

    ~MediaDevice() override;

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
    // Moves to position (clamped to the media) and halts there.
    void Seek(qint64 position);

signals:
    // Playing started or ended, by a command or by reaching the end.
    void PlayingChanged();

private:
    explicit MediaDevice(QWidget* owner);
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
    // Declared before the player so that the player, which renders into
    // them, is destroyed first.
    std::unique_ptr<QVideoSink> videoSink_;
    std::unique_ptr<VideoWindow> videoWindow_;
    std::unique_ptr<QAudioOutput> audioOutput_;
    std::unique_ptr<QMediaPlayer> player_;
};
