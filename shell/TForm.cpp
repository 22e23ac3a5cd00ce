#include "shell/TForm.h"

#include "shell/AccessibleControls.h"
#include "shell/TLabel.h"

#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace {

// How often and for how long after the first show the window looks for the
// frame the window system puts around it. A manager frames a new window
// within milliseconds, but on a busy machine or in a slow (sanitizer) build it
// may take seconds; without one the frame never comes, and the looking stops.
// Once the frame's extents have held for a moment the window is in place.
constexpr int kFrameWatchMs = 20;
constexpr int kFrameWatchForMs = 10000;
constexpr int kFrameSettledMs = 500;

// Whether `frame` can be the extents of a real frame. While a manager is
// still building its frame, Qt may work the extents out from a frame window
// that has not got its size yet, and get negative ones.
bool Plausible(const QMargins& frame)
{
    return frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

}  // namespace

TForm::TForm(QWidget* parent)
    : QWidget(parent), horizontal_(new QScrollBar(Qt::Horizontal, this)), vertical_(new QScrollBar(Qt::Vertical, this))
{
    // The layout is fixed left to right: a right-to-left default (Qt's
    // -reverse option, or the user's language) mirrors none of it.
    setLayoutDirection(Qt::LeftToRight);
    InstallAccessibleControls();
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this,
                [this] { ScrollControlsTo(QPoint(horizontal_->value(), vertical_->value())); });
    }
    frameWatch_.setInterval(kFrameWatchMs);
    connect(&frameWatch_, &QTimer::timeout, this, &TForm::PlaceOnceFramed);
}

void TForm::Loaded()
{
    ApplyStoredLook();
    for (TLabel* label : findChildren<TLabel*>())
        label->AdjustBounds();
    QRect extent;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != horizontal_ && child != vertical_ && !child->isHidden())
            extent |= child->geometry();
    }
    contentExtent_ = QSize(extent.right() + 1, extent.bottom() + 1);
    horizontal_->raise();
    vertical_->raise();
    UpdateScrollBars();
}

void TForm::ApplyStoredLook()
{
    QList<QWidget*> widgets = findChildren<QWidget*>();
    widgets.prepend(this);
    for (QWidget* widget : widgets) {
        const QVariant height = widget->property("fontHeight");
        if (height.isValid()) {
            QFont font = widget->font();
            font.setPixelSize(-height.toInt());
            widget->setFont(font);
        }
        const QVariant fontColor = widget->property("fontColor");
        if (fontColor.isValid()) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::WindowText, fontColor.value<QColor>());
            palette.setColor(QPalette::Text, fontColor.value<QColor>());
            widget->setPalette(palette);
        }
        const QVariant color = widget->property("color");
        if (color.isValid()) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, color.value<QColor>());
            widget->setPalette(palette);
            widget->setAutoFillBackground(true);
        }
    }
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!placed_ && isWindow() && property("outerBounds").toRect().isValid()) {
        placed_ = true;
        PlaceAtStoredBounds();
        // An X11 window manager frames the window only once it is mapped,
        // and Qt's own decorations on Wayland come once the surface is
        // configured: only then are the frame's extents known. Place it again
        // as soon as they are, so that the frame, not the client area, has
        // the bounds. Offscreen there is no frame to wait for.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            shownFor_.start();
            frameSettled_.start();
            frameWatch_.start();
        }
    }
}

// The client area inside the stored outer bounds, given the frame's extents.
// Placed by its own geometry, not by the frame's position: Qt may not yet
// know where the frame now lies, and would take a move to where it believes
// the frame already is for no move at all.
QRect TForm::StoredClientArea() const
{
    const QRect outer = property("outerBounds").toRect();
    return outer.marginsRemoved(placedFrame_);
}

void TForm::PlaceAtStoredBounds()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    placedFrame_ = Plausible(frame) ? frame : QMargins();
    setGeometry(StoredClientArea());
}

void TForm::PlaceOnceFramed()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (Plausible(frame) && (frame != placedFrame_ || geometry() != StoredClientArea())) {
        PlaceAtStoredBounds();
        frameSettled_.start();
    }
    const bool framed = !placedFrame_.isNull() && frameSettled_.elapsed() > kFrameSettledMs;
    if (framed || shownFor_.elapsed() > kFrameWatchForMs)
        frameWatch_.stop();
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateScrollBars();
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        emit LocaleChanged();
}

// A scroll bar is needed along an axis when the client area, less the other
// bar where that one is shown, is shorter than the controls' extent.
void TForm::UpdateScrollBars()
{
    if (contentExtent_.isEmpty())
        return;
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool needH = width() < contentExtent_.width();
    bool needV = height() < contentExtent_.height();
    if (needH && !needV)
        needV = height() - barWidth < contentExtent_.height();
    if (needV && !needH)
        needH = width() - barWidth < contentExtent_.width();

    const int viewWidth = width() - (needV ? barWidth : 0);
    const int viewHeight = height() - (needH ? barWidth : 0);

    horizontal_->setVisible(needH);
    vertical_->setVisible(needV);
    horizontal_->setGeometry(0, height() - barWidth, viewWidth, barWidth);
    vertical_->setGeometry(width() - barWidth, 0, barWidth, viewHeight);
    horizontal_->setRange(0, needH ? contentExtent_.width() - viewWidth : 0);
    vertical_->setRange(0, needV ? contentExtent_.height() - viewHeight : 0);
    horizontal_->setPageStep(qMax(1, viewWidth));
    vertical_->setPageStep(qMax(1, viewHeight));
    ScrollControlsTo(QPoint(horizontal_->value(), vertical_->value()));
}

void TForm::ScrollControlsTo(QPoint offset)
{
    const QPoint delta = scrollOffset_ - offset;
    if (delta.isNull())
        return;
    scrollOffset_ = offset;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != horizontal_ && child != vertical_)
            child->move(child->pos() + delta);
    }
}
