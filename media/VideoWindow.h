#pragma once
// The window that a file with video shows its picture in: the engine's latest
// frame, scaled to fit with its aspect kept, on black. A window of its own
// over the bar, owned by the open file; it draws frames, nothing else.

#include <QImage>
#include <QWidget>

class QVideoSink;

class VideoWindow : public QWidget {
    Q_OBJECT

public:
    explicit VideoWindow(QWidget* owner);

    // Shows the frames that sink receives from now on. Each frame becomes a
    // picture on the sink's own thread, so that the sink must still be on
    // this thread when this is called and may be moved to another after. The
    // sink is not the window's: it lives as long as the engine that renders
    // into it.
    void ShowFramesOf(QVideoSink* sink);
    // The frame last delivered; null before the first.
    const QImage& Picture() const { return picture_; }

signals:
    // A frame arrived and is about to be painted.
    void FrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowPicture(const QImage& picture);

    QImage picture_;
};
