/*
 * Fits a label to its caption: SetCaption() stores a changed text and AdjustBounds() resizes to
 * the font's measure plus the margins, leaving the position alone.
 */
#include "shell/TLabel.h"

#include <QFontMetrics>

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    // QLabel's default guesses the format, so a caption such as "<b>" could vanish as markup.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    // Opaque in the parent's colour: a changed caption repaints the label
    // alone, not the panel beneath it.
    setAutoFillBackground(true);
}

void TLabel::setAutoSize(bool autoSize)
{
    // Nothing is resized until the next AdjustBounds().
    autoSize_ = autoSize;
}

void TLabel::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font());
    const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
    const QMargins margins = contentsMargins();
    const int width = metrics.horizontalAdvance(measured) + margins.left() + margins.right() + 2 * margin();
    const int height = metrics.height() + margins.top() + margins.bottom() + 2 * margin();
    resize(width, height);
}

TStaticText::TStaticText(QWidget* parent) : TLabel(parent) {}
