/*
 * Forwards the calculator engine's output to widgets of the main form, keeping no copy of it.
 */
#include "mainwindow/CalculatorPanel.h"

#include "shell/TLabel.h"
#include "ui_Unit1.h"

#include <QLineEdit>

// Dereferences the form's widget pointers, so setupUi must have run before.
CalculatorPanel::CalculatorPanel(const Ui::TForm1& form)
    : display_(*form.Edit1),
      indicator_(*form.Label3),
      operatorKeys_{form.Button12, form.Button13, form.Button14, form.Button15}
{
}

// The display holds ASCII only: digits, ".", "-", "E" and the separator.
void CalculatorPanel::ShowDisplay(const std::string& text)
{
    display_.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CalculatorPanel::ShowIndicator(std::string_view text)
{
    // A string_view need not end in a null, hence the explicit length.
    indicator_.SetCaption(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CalculatorPanel::EnableOperatorKeys(bool enabled)
{
    // While these are disabled, an operation is pending.
    for (QWidget* key : operatorKeys_)
        key->setEnabled(enabled);
}
