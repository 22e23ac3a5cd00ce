/*
 * Clears the select-all that QLineEdit makes on Tab focus, unless autoSelect is on or some text
 * was already selected beforehand.
 */
#include "shell/TEdit.h"

#include <QFocusEvent>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::focusInEvent(QFocusEvent* event)
{
    const bool hadSelection = hasSelectedText();
    QLineEdit::focusInEvent(event);
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (!autoSelect_ && byKeyboard && !hadSelection)
        deselect();
}
