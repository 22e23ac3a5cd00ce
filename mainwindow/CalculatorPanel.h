#pragma once
// The calculator's widgets on the main window as the engine sees them: the
// display Edit1, the operator indicator Label3 and the operator keys
// Button12 to Button15.

#include "calculator/CalculatorView.h"

#include <array>

class QLineEdit;
class QWidget;
class TLabel;
namespace Ui {
class TForm1;
}

class CalculatorPanel final : public CalculatorView {
public:
    // Takes the widgets of a built form.
    explicit CalculatorPanel(const Ui::TForm1& form);

    void ShowDisplay(const std::string& text) override;
    void ShowIndicator(std::string_view text) override;
    void EnableOperatorKeys(bool enabled) override;

private:
    QLineEdit& display_;
    TLabel& indicator_;
    std::array<QWidget*, 4> operatorKeys_;
};
