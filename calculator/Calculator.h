#pragma once
// The pocket calculator's state and its seventeen keys: number entry (digits
// and the point), the four operators, "=" and "C". Knows nothing of widgets;
// every change is pushed to a CalculatorView. Conversions between display
// text and numbers live in NumberText.h, the checked arithmetic in
// FloatEnvironment.h.

#include "calculator/CalculatorView.h"
#include "calculator/Extended80.h"

#include <cstdint>
#include <optional>
#include <string>

enum class Key : std::uint8_t {
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Point,
    Add, Subtract, Multiply, Divide,
    Equals,
    Clear,
};

// "+", "-", "*" and "/": the four keys that are enabled and disabled together.
constexpr bool IsOperatorKey(Key key)
{
    return key == Key::Add || key == Key::Subtract || key == Key::Multiply || key == Key::Divide;
}

// The digits and the point: the keys that build a number.
constexpr bool IsEntryKey(Key key)
{
    return key <= Key::Point;
}

// The key whose caption is `caption`: "0" to "9", ".", "+", "-", "*", "/",
// "=" or "C"; nothing for any other character.
constexpr std::optional<Key> KeyForCaption(char caption)
{
    switch (caption) {
    case '.': return Key::Point;
    case '+': return Key::Add;
    case '-': return Key::Subtract;
    case '*': return Key::Multiply;
    case '/': return Key::Divide;
    case '=': return Key::Equals;
    case 'C': return Key::Clear;
    default: break;
    }
    if (caption >= '0' && caption <= '9')
        return static_cast<Key>(static_cast<int>(Key::Digit0) + (caption - '0'));
    return std::nullopt;
}

// The operation waiting for its second operand, stored as the character code
// it has always had: 0 when nothing is pending.
enum class PendingOperation : char {
    None = 0,
    Add = 'A',
    Subtract = 'S',
    Multiply = 'M',
    Divide = 'D',
};

class Calculator {
public:
    // Starts as a fresh calculator: display "0", nothing pending, operator keys
    // enabled, first operand 0.0. Does not push the initial state to the view;
    // the view starts showing it already.
    explicit Calculator(CalculatorView& view);

    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // Presses one key. A press of a disabled operator key is not delivered (the
    // window never sends one); callers that cannot know check
    // OperatorKeysEnabled() first. Failures are thrown as Exception subclasses
    // and leave the state as far as the key had got.
    void Press(Key key);

    // The decimal separator: the point key types it, and display text is read
    // and written with it. One character, "." unless the locale says otherwise.
    void SetDecimalSeparator(char separator) { separator_ = separator; }
    char DecimalSeparator() const { return separator_; }

    const std::string& Display() const { return display_; }
    const std::string& Indicator() const { return indicator_; }
    bool OperatorKeysEnabled() const { return operatorKeysEnabled_; }
    std::int32_t PointEntered() const { return PointEntered_; }
    PendingOperation PendingOp() const { return PendingOp_; }
    float FirstOperand() const { return FirstOperand_; }
    // An overflow left by an operator key whose value did not fit a float; the
    // next conversion of display text reports it.
    bool OverflowOutstanding() const { return overflowOutstanding_; }

private:
    // The keys by kind, as Press hands them on.
    void PressDigit(int digit);  // 0 to 9
    void PressPoint();
    void PressOperator(PendingOperation operation);
    void PressEquals();
    void PressClear();

    Extended80 ReadDisplay();
    void SetDisplay(std::string text);
    void SetIndicator(std::string_view text);
    void SetOperatorKeysEnabled(bool enabled);

    CalculatorView& view_;
    std::string display_ = "0";
    std::string indicator_;
    bool operatorKeysEnabled_ = true;

    std::int32_t PointEntered_ = 0;
    PendingOperation PendingOp_ = PendingOperation::None;
    float FirstOperand_ = 0.0f;

    bool overflowOutstanding_ = false;
    char separator_ = '.';
};
