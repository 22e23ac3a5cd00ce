// Fuzzes key sequences on a calculator. Bytes are keys: "0"-"9", ".", "+",
// "-", "*", "/", "=", "C" as themselves, any other byte by its value modulo
// 17; a leading "," selects the comma separator. Keys are delivered as the
// window delivers them (DeliverKey). After every key:
// - the display is never empty and holds only digits, the separators, "E"
//   and "-"; the view shows what the engine holds;
// - the indicator matches PendingOp, disabled operator keys mean an
//   operation is pending, PointEntered is 0 or 1;
// - a failing operator key changes nothing but the outstanding overflow it
//   reports; a failing "=" changes nothing but that and the enabled keys;
// - only the documented messages are raised, and only by those two keys.

#include "calculator/Calculator.h"
#include "calculator/FloatEnvironment.h"
#include "calculator/KeySequence.h"
#include "tests/calculator/RecordingView.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Snapshot {
    std::string display;
    std::string indicator;
    bool enabled;
    std::int32_t pointEntered;
    PendingOperation pending;
    std::uint32_t firstOperand;
    bool overflow;

    explicit Snapshot(const Calculator& calculator)
        : display(calculator.Display()),
          indicator(calculator.Indicator()),
          enabled(calculator.OperatorKeysEnabled()),
          pointEntered(calculator.PointEntered()),
          pending(calculator.PendingOp()),
          firstOperand(std::bit_cast<std::uint32_t>(calculator.FirstOperand())),
          overflow(calculator.OverflowOutstanding())
    {
    }
    bool operator==(const Snapshot&) const = default;
};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

Key KeyFor(std::uint8_t byte)
{
    if (const std::optional<Key> key = KeyForCaption(static_cast<char>(byte)))
        return *key;
    return static_cast<Key>(byte % 17);
}

std::string_view IndicatorFor(PendingOperation pending)
{
    switch (pending) {
    case PendingOperation::None: return "";
    case PendingOperation::Add: return "+";
    case PendingOperation::Subtract: return "-";
    case PendingOperation::Multiply: return "*";
    case PendingOperation::Divide: return "/";
    }
    return "?";
}

void CheckInvariants(const Calculator& calculator, const RecordingView& view, char separator)
{
    const std::string& display = calculator.Display();
    Require(!display.empty());
    for (const char c : display)
        Require((c >= '0' && c <= '9') || c == separator || c == 'E' || c == '-');
    Require(view.display == display);
    Require(view.indicator == calculator.Indicator());
    Require(view.operatorKeysEnabled == calculator.OperatorKeysEnabled());
    Require(calculator.Indicator() == IndicatorFor(calculator.PendingOp()));
    Require(calculator.OperatorKeysEnabled() || calculator.PendingOp() != PendingOperation::None);
    Require(calculator.PointEntered() == 0 || calculator.PointEntered() == 1);
}

bool IsExpectedMessage(const std::string& message, const Snapshot& before)
{
    if (message == "Floating point overflow")
        return true;
    if (message == "Floating point division by zero" || message == "Invalid floating point operation")
        return !before.overflow;
    return !before.overflow && message == "'" + before.display + "' is not a valid floating point value";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitFloatEnvironment(), true);
    (void)initialised;
    const std::uint8_t* const end = data + size;
    char separator = '.';
    if (data != end && *data == ',') {
        separator = ',';
        ++data;
    }

    RecordingView view;
    Calculator calculator(view);
    calculator.SetDecimalSeparator(separator);
    for (; data != end; ++data) {
        const Key key = KeyFor(*data);
        const Snapshot before(calculator);
        if (const std::optional<std::string> failure = DeliverKey(calculator, key)) {
            Require(IsOperatorKey(key) || key == Key::Equals);
            Require(IsExpectedMessage(*failure, before));
            Snapshot expected = before;
            expected.overflow = false;
            if (key == Key::Equals)
                expected.enabled = true;
            Require(Snapshot(calculator) == expected);
        }
        CheckInvariants(calculator, view, separator);
    }
    return 0;
}
