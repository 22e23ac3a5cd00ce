#pragma once
// The window that a file with video shows its picture in: the engine's latest
// frame, scaled to fit with its aspect kept, on black. A window of its own
// over the bar, owned by the open file; it draws frames, nothing else.

#include <QImage>
#include <QVideoSink>
#include <QWidget>

class VideoWindow : public QWidget {
    Q_OBJECT

public:
    explicit VideoWindow(QWidget* owner);

    // Where the engine delivers frames.
    QVideoSink* Sink() { return &sink_; }
    // The frame last delivered; null before the first.
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoSink sink_;
    QImage picture_;
};
