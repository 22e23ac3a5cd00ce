#include "shell/TPanel.h"

#include <QAccessible>
#include <QPainter>

TPanel::TPanel(QWidget* parent) : QFrame(parent) {}

void TPanel::AccessibleTextChanged()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TPanel::paintEvent(QPaintEvent* event)
{
    if (frameShape() != QFrame::Panel || frameShadow() == QFrame::Plain) {
        QFrame::paintEvent(event);
        return;
    }
    const bool lowered = frameShadow() == QFrame::Sunken;
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const QColor topLeft = lowered ? shadow : highlight;
    const QColor bottomRight = lowered ? highlight : shadow;
    const qreal w = width();
    const qreal h = height();
    const qreal bevel = lineWidth();

    // The bottom and right bands run the full length; the top and left ones
    // stop short of the far corners, which belong to the other pair.
    QPainter painter(this);
    painter.fillRect(QRectF(0, h - bevel, w, bevel), bottomRight);
    painter.fillRect(QRectF(w - bevel, 0, bevel, h), bottomRight);
    painter.fillRect(QRectF(0, 0, w - bevel, bevel), topLeft);
    painter.fillRect(QRectF(0, 0, bevel, h - bevel), topLeft);
}
