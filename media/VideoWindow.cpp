#include "media/VideoWindow.h"

#include <QPainter>
#include <QVideoFrame>

namespace {

// The first size; the user may resize the window.
constexpr QSize kFirstSize{320, 240};

} // namespace

VideoWindow::VideoWindow(QWidget* owner, QVideoSink& sink) : QWidget(owner, Qt::Window)
{
    resize(kFirstSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        picture_ = frame.toImage();
        update();
    });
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
