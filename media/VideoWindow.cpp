#include "media/VideoWindow.h"

#include "media/FramePicture.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// The first size; the user may resize the window.
constexpr QSize kFirstSize{320, 240};

// Turns the frames of the sink it belongs to into pictures, on the sink's
// thread, and hands them on. A child of the sink, so that it lives exactly as
// long and on the same thread.
class PictureRelay final : public QObject {
    Q_OBJECT

public:
    explicit PictureRelay(QVideoSink* sink) : QObject(sink)
    {
        connect(sink, &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame& frame) { emit PictureReady(PictureOf(frame)); });
    }

signals:
    void PictureReady(const QImage& picture);
};

} // namespace

VideoWindow::VideoWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    resize(kFirstSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoWindow::ShowFramesOf(QVideoSink* sink)
{
    auto* relay = new PictureRelay(sink);
    connect(relay, &PictureRelay::PictureReady, this, &VideoWindow::ShowPicture);
}

// The engine sends an empty frame when it flushes, as at every seek; the
// last picture stays until the next arrives, rather than black between them.
void VideoWindow::ShowPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    picture_ = picture;
    update();
    emit FrameShown();
}

void VideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), fitted);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

#include "VideoWindow.moc"
