#include "mainwindow/CalculatorPanel.h"

#include "shell/TLabel.h"

#include <QLineEdit>

CalculatorPanel::CalculatorPanel(QLineEdit& display, TLabel& indicator, std::array<QWidget*, 4> operatorKeys)
    : display_(display), indicator_(indicator), operatorKeys_(operatorKeys)
{
}

// The display holds ASCII only: digits, ".", "-", "E" and the separator.
void CalculatorPanel::ShowDisplay(const std::string& text)
{
    display_.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CalculatorPanel::ShowIndicator(std::string_view text)
{
    indicator_.SetCaption(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CalculatorPanel::EnableOperatorKeys(bool enabled)
{
    for (QWidget* key : operatorKeys_)
        key->setEnabled(enabled);
}
