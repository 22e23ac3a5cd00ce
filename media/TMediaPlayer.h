#pragma once
// The transport bar: seven buttons (Play, Stop, Next, Previous, Step, Back,
// Eject) that drive the one media file it has open, and the commands behind
// them. Which buttons are usable follows the open file and whether it plays.
// The open file itself is a MediaDevice, made by each Open() and gone with
// Close() or the next Open().

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class MediaDevice;
class TOpenDialog;
class TransportButton;

class TMediaPlayer : public QWidget {
    Q_OBJECT

public:
    enum class PlayState { NoDevice, Stopped, Playing };
    Q_ENUM(PlayState)

    // The visible buttons, left to right.
    enum class Button { Play, Stop, Next, Prev, Step, Back, Eject };
    static constexpr int kButtonCount = 7;

    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;  // closes the open file, and waits a while for its pipeline to go

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Closes any open file first, then opens FileName() and returns once the
    // engine has loaded it, stopped at its start. On failure throws
    // EMCIDeviceError with the engine's text and leaves nothing open (every
    // button unusable); FileName() keeps the failed name. The main window
    // closed meanwhile ends the program: nothing is opened, nothing thrown.
    void Open();
    // Closes the open file, if any, and its video window.
    void Close();

    // The buttons' commands. Each throws EMCIDeviceError "No MCI device
    // open" when nothing is open; one the open file cannot do does nothing.
    void Play();  // from the current position; at the end, from the start
    void Stop();  // the next Play() continues from here
    void Next();  // to the end of the media
    void Prev();  // to the start of the media
    void Step();  // video only: a tenth of the length forward (from the start when at the end)
    void Back();  // video only: a tenth of the length backward
    void Eject(); // no file has a door to open

    PlayState State() const;
    // In milliseconds; 0 while nothing is open.
    qint64 Position() const;
    qint64 Length() const;

    QSize sizeHint() const override;

signals:
    void PlayStateChanged(TMediaPlayer::PlayState state);

protected:
    // Left and Right move the highlight over the usable buttons; Space and
    // Enter press the highlighted one.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    MediaDevice& OpenDevice() const;
    void UpdateButtons();
    void MoveHighlight(int step);
    void KeepHighlightUsable();
    void ShowHighlight();
    bool IsUsable(int index) const;

    QString fileName_;
    std::unique_ptr<MediaDevice> device_;
    std::array<TransportButton*, kButtonCount> buttons_{};
    int highlighted_ = -1;  // index into buttons_, -1 when none is usable
    QWidget* focusFrame_ = nullptr;  // around the bar, over the buttons
    PlayState reportedState_ = PlayState::NoDevice;
};

// "Open File": shows the dialog starting at "0"; a result of exactly "0"
// means nothing was chosen and changes nothing. Otherwise the bar opens the
// chosen file (and may throw EMCIDeviceError).
void ChooseAndOpenMedia(TOpenDialog& dialog, TMediaPlayer& player);
