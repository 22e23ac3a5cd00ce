/*
 * Lays out, scrolls and shows a window of fixed-position controls. Loaded() applies fonts and
 * colours first, fits the labels to them, and only then measures contentExtent_, from which
 * UpdateScrollBars() works on each resize. The bars' values decide the scroll position:
 * ScrollControlsTo() moves the controls to match and records the result in scrollOffset_. The
 * first show with valid outer bounds goes through placement_, later ones straight to QWidget.
 */
#include "shell/TForm.h"

#include "shell/AccessibleControls.h"
#include "shell/OuterBounds.h"
#include "shell/TLabel.h"

#include <QColor>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>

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
}

// Defined here because destroying placement_ needs the complete OuterBounds type, which the header
// only declares.
TForm::~TForm() = default;

void TForm::Loaded()
{
    ApplyStoredLook();
    for (TLabel* label : findChildren<TLabel*>())
        label->AdjustBounds();
    QRect extent;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden() rather than isVisible(), which is false for every child until the form itself
        // is shown.
        if (child != horizontal_ && child != vertical_ && !child->isHidden())
            extent |= child->geometry();
    }
    // QRect::right() is left + width - 1, hence the + 1. Without controls this gives 0 by 0, and
    // UpdateScrollBars() returns early.
    contentExtent_ = QSize(extent.right() + 1, extent.bottom() + 1);
    // The bars were made in the constructor, before the form's controls, and would otherwise lie
    // beneath them.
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
            // The height is stored negative: -13 gives a 13-pixel font.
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

void TForm::setVisible(bool visible)
{
    if (visible && !placement_ && isWindow() && property("outerBounds").toRect().isValid()) {
        placement_ = std::make_unique<OuterBounds>(*this, property("outerBounds").toRect());
        // The callback names QWidget::setVisible so that it does not come back through this
        // override.
        placement_->Show([this] { QWidget::setVisible(true); });
        return;
    }
    if (placement_ && placement_->Pending()) {
        if (visible)
            return;  // on its way
        placement_->Cancel();
    }
    QWidget::setVisible(visible);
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
    // One bar can make the other necessary. With bars 16 wide and an extent of 300 by 200, a 290
    // by 210 client area needs the horizontal bar; that leaves 194 of the height, so the vertical
    // one is needed too. The view is then 274 by 194 and the ranges end at 26 and 6.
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
    // A shrunken range may have clamped a value. This brings the controls in line, and does
    // nothing if they already are.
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
