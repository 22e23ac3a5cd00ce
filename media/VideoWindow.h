#pragma once
// The window that a file with video shows its picture in: the engine's latest
// frame, at its own size while the window has it, else scaled to fit with its
// aspect kept, on black. A window of its own over the bar, owned by the open
// file; it draws frames, nothing else, and says what size it wants them at.

#include <QImage>
#include <QWidget>

class VideoWindow : public QWidget {
    Q_OBJECT

public:
    explicit VideoWindow(QWidget* owner);

    // Shows picture from now on. The first picture sizes the window to it,
    // as far as the screen allows.
    void ShowPicture(const QImage& picture);
    // The picture last shown; null before the first.
    const QImage& Picture() const { return picture_; }

signals:
    // The size, in the screen's pixels, that frames are best made at: the
    // first picture's size scaled down to fit the window, its aspect kept,
    // and never larger than that picture. Told once the first picture is
    // there, and whenever the window's size changes.
    void FrameSizeWanted(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TellFrameSize();

    QImage picture_;
    QSize firstPicture_;  // the frames' own size, as the engine first made them
};
