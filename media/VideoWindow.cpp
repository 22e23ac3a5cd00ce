/*
 * Paints the latest picture centred on black and reports the size worth making frames at. The
 * first picture fixes the reference size and resizes the window; later resizes recompute the
 * wanted size from that reference, while painting fits whichever picture is current.
 */
#include "media/VideoWindow.h"

#include <QPainter>
#include <QScreen>

namespace {

// The size before the first picture.
constexpr QSize kFirstSize{320, 240};

} // namespace

VideoWindow::VideoWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    resize(kFirstSize);
    // paintEvent() covers the whole window itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoWindow::ShowPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    if (firstPicture_.isEmpty()) {
        firstPicture_ = picture.size();
        QSize first = picture.size();
        const QSize room = screen() ? screen()->availableSize() * 3 / 4 : first;
        if (first.width() > room.width() || first.height() > room.height())
            first = first.scaled(room, Qt::KeepAspectRatio);
        resize(first);
        // Told here as well, since resize() sends no resize event when the window already has that
        // size.
        TellFrameSize();
    }
    picture_ = picture;
    update();
}

void VideoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    TellFrameSize();
}

void VideoWindow::TellFrameSize()
{
    if (firstPicture_.isEmpty())
        return;
    // With a 1920x1080 first picture at pixel ratio 1, a 960x600 window asks for 960x540, a
    // 2560x1440 one for 1920x1080.
    const QSize shown = firstPicture_.scaled(size() * devicePixelRatio(), Qt::KeepAspectRatio);
    emit FrameSizeWanted(shown.width() < firstPicture_.width() ? shown : firstPicture_);
}

// A picture made at the size it is shown at is copied as it is, the cheapest
// way to the screen; scaled, it is smoothed.
void VideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const qreal ratio = devicePixelRatio();
    const QSize fitted = picture_.size().scaled(size() * ratio, Qt::KeepAspectRatio);
    QRect target(QPoint(), fitted / ratio);
    target.moveCenter(rect().center());
    const QRegion around = QRegion(rect()) - target;
    for (const QRect& band : around)
        painter.fillRect(band, Qt::black);
    if (fitted != picture_.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}
