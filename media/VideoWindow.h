#pragma once
// The window that a file with video shows its picture in: the engine's latest
// frame, scaled to fit with its aspect kept, on black. A window of its own
// over the bar, owned by the open file; it draws the frames that the file's
// sink delivers, nothing else.

#include <QImage>
#include <QVideoSink>
#include <QWidget>

class VideoWindow : public QWidget {
    Q_OBJECT

public:
    VideoWindow(QWidget* owner, QVideoSink& sink);

    // The frame last delivered; null before the first.
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
