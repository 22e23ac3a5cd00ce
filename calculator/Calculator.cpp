// Calculator construction, key dispatch and the three view-backed setters.
// The key rules themselves are in EntryKeys.cpp and OperatorKeys.cpp.

#include "calculator/Calculator.h"

#include <utility>

Calculator::Calculator(CalculatorView& view) : view_(view) {}

void Calculator::Press(Key key)
{
    switch (key) {
    case Key::Digit0: case Key::Digit1: case Key::Digit2: case Key::Digit3: case Key::Digit4:
    case Key::Digit5: case Key::Digit6: case Key::Digit7: case Key::Digit8: case Key::Digit9:
        PressDigit(static_cast<int>(key) - static_cast<int>(Key::Digit0));
        return;
    case Key::Point: PressPoint(); return;
    case Key::Add: PressOperator(PendingOperation::Add); return;
    case Key::Subtract: PressOperator(PendingOperation::Subtract); return;
    case Key::Multiply: PressOperator(PendingOperation::Multiply); return;
    case Key::Divide: PressOperator(PendingOperation::Divide); return;
    case Key::Equals: PressEquals(); return;
    case Key::Clear: PressClear(); return;
    }
}

void Calculator::SetDisplay(std::string text)
{
    display_ = std::move(text);
    view_.ShowDisplay(display_);
}

void Calculator::SetIndicator(std::string_view text)
{
    indicator_ = text;
    view_.ShowIndicator(indicator_);
}

void Calculator::SetOperatorKeysEnabled(bool enabled)
{
    operatorKeysEnabled_ = enabled;
    view_.EnableOperatorKeys(enabled);
}
