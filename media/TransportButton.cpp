/*
 * Paints the ordinary tool button and, while highlighted, a focus frame on top; SetHighlighted()
 * records the flag and schedules the repaint that shows it.
 */
#include "media/TransportButton.h"

#include <QStyleOptionFocusRect>
#include <QStylePainter>

TransportButton::TransportButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TransportButton::SetHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    update();
}

void TransportButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (!highlighted_)
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.state |= QStyle::State_KeyboardFocusChange;  // some styles draw it only then
    // Two pixels in from each edge: a 28 by 24 button gets a 24 by 20 frame.
    frame.rect = rect().adjusted(2, 2, -2, -2);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}
