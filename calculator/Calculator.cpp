// The calculator's state and its seventeen keys: construction, the key
// dispatch, number entry, the operators with "=" and "C", and the three
// setters that push every change to the view.

#include "calculator/Calculator.h"

#include "calculator/FloatEnvironment.h"
#include "calculator/NumberText.h"

#include <cassert>
#include <optional>
#include <string_view>
#include <utility>

namespace {

bool IsOperation(PendingOperation operation)
{
    switch (operation) {
    case PendingOperation::Add:
    case PendingOperation::Subtract:
    case PendingOperation::Multiply:
    case PendingOperation::Divide:
        return true;
    case PendingOperation::None:
        break;
    }
    return false;
}

std::string_view IndicatorFor(PendingOperation operation)
{
    switch (operation) {
    case PendingOperation::Add: return "+";
    case PendingOperation::Subtract: return "-";
    case PendingOperation::Multiply: return "*";
    case PendingOperation::Divide: return "/";
    case PendingOperation::None: break;
    }
    return "";
}

}  // namespace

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

// Number entry: the ten digit keys and the point key. Each press appends one
// character to the display, except that a digit replaces a display of exactly
// "0" ("0" then "5" gives "5": leading zeros never build up, while "0." then
// "5" gives "0.5" and a result "-3" then "7" gives "-37"). Nothing limits the
// length of the display.

void Calculator::PressDigit(int digit)
{
    assert(digit >= 0 && digit <= 9);
    const char character = static_cast<char>('0' + digit);
    if (display_ == "0") {
        SetDisplay(std::string(1, character));
        return;
    }
    std::string text;
    text.reserve(display_.size() + 1);
    text.append(display_).push_back(character);
    SetDisplay(std::move(text));
}

// The point key types the decimal separator in force, the one the display is
// read and written with: "1", ".", "5" gives "1,5" under a comma, which reads
// back as one and a half. It is accepted once until "C": "1", ".", ".", "5"
// gives "1.5". It is appended to whatever the display shows, so a result
// "0.25" becomes "0.25.", which the next conversion rejects. The flag is set
// before the display is touched: should the append fail (out of memory), the
// point still counts as typed and the display is unchanged.
void Calculator::PressPoint()
{
    if (PointEntered_ != 0)
        return;
    PointEntered_ = 1;
    std::string text;
    text.reserve(display_.size() + 1);
    text.append(display_).push_back(separator_);
    SetDisplay(std::move(text));
}

// The operator keys, "=" and "C". An operator key stores the displayed number
// as the single-precision first operand and waits; "=" combines it with the
// number then displayed, in extended precision, and shows the result:
// "2", "+", "3", "=" gives "5"; "2", "-", "5", "=" gives "-3" (first operand
// minus display). Every failure is thrown after ResetFloatEnvironment and
// leaves the state exactly as far as the key had got.

// The display as a number. An overflow that an operator key left outstanding
// is reported first, before the text is looked at, and is then gone.
Extended80 Calculator::ReadDisplay()
{
    if (overflowOutstanding_) {
        overflowOutstanding_ = false;
        ResetFloatEnvironment();
        throw EOverflow();
    }
    try {
        return TextToNumber(display_, separator_);
    } catch (const EConvertError&) {
        ResetFloatEnvironment();
        throw;
    }
}

// Steps: convert the display (a failure here changes nothing), store it as
// the first operand, show "0", remember the operation, show the indicator,
// disable the four operator keys. A value that overflows single precision
// (magnitude 2^128 - 2^103 or more, such as a forty-digit number) is not
// stored: the first operand keeps its value, the other steps run, and the
// overflow stays outstanding until the next conversion reports it.
void Calculator::PressOperator(PendingOperation operation)
{
    assert(IsOperation(operation));
    const Extended80 value = ReadDisplay();
    if (const std::optional<float> single = RoundToSingle(value))
        FirstOperand_ = *single;
    else
        overflowOutstanding_ = true;
    SetDisplay("0");
    PendingOp_ = operation;
    SetIndicator(IndicatorFor(operation));
    SetOperatorKeysEnabled(false);
}

// Steps: enable the operator keys (on every press, whatever follows); stop if
// nothing is pending; convert the display; compute; show the result; clear
// the operation and the indicator. A failure in converting or computing
// leaves the operation pending with the keys enabled and the second operand
// still displayed. The result is shown in extended precision, never narrowed.
void Calculator::PressEquals()
{
    SetOperatorKeysEnabled(true);
    if (!IsOperation(PendingOp_))
        return;
    const Extended80 second = ReadDisplay();
    // Widening a float is exact; the first operand is never a NaN, so the
    // widening raises nothing.
    FloatFlags widening;
    const Extended80 first = Extended80::FromSingle(FirstOperand_, widening);
    Extended80 result;
    switch (PendingOp_) {
    case PendingOperation::Add: result = Checked(Add, second, first); break;
    case PendingOperation::Subtract: result = Checked(Subtract, first, second); break;
    case PendingOperation::Multiply: result = Checked(Multiply, second, first); break;
    case PendingOperation::Divide: result = Checked(Divide, first, second); break;
    case PendingOperation::None: return;
    }
    SetDisplay(NumberToText(result, separator_));
    PendingOp_ = PendingOperation::None;
    SetIndicator("");
}

// Clears the display, the point and the pending operation and enables the
// operator keys. The first operand and an outstanding overflow stay.
void Calculator::PressClear()
{
    SetDisplay("0");
    PointEntered_ = 0;
    PendingOp_ = PendingOperation::None;
    SetIndicator("");
    SetOperatorKeysEnabled(true);
}
