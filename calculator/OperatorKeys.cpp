// The operator keys, "=" and "C".

#include "calculator/Calculator.h"

#include <stdexcept>

void Calculator::PressOperator(PendingOperation)
{
    throw std::logic_error("operator keys are not available yet");
}

void Calculator::PressEquals()
{
    throw std::logic_error("the equals key is not available yet");
}

void Calculator::PressClear()
{
    SetDisplay("0");
    PointEntered_ = 0;
    PendingOp_ = PendingOperation::None;
    SetIndicator("");
    SetOperatorKeysEnabled(true);
}
