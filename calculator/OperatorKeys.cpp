// The operator keys, "=" and "C". An operator key stores the displayed number
// as the single-precision first operand and waits; "=" combines it with the
// number then displayed, in extended precision, and shows the result:
// "2", "+", "3", "=" gives "5"; "2", "-", "5", "=" gives "-3" (first operand
// minus display). Every failure is thrown after ResetFloatEnvironment and
// leaves the state exactly as far as the key had got.

#include "calculator/Calculator.h"

#include "calculator/FloatEnvironment.h"
#include "calculator/NumberText.h"

#include <cassert>
#include <optional>
#include <string_view>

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
