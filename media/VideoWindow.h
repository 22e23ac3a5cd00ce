#pragma once
// The window that a file with video shows its picture in: the engine's latest
// frame, at its own size while the window has it, else scaled to fit with its
// aspect kept, on black. A window of its own over the bar, owned by the open
// file; it draws frames, nothing else.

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
