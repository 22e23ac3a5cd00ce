// The calc-keys commands. Answers are tab-separated fields:
//   keys 2 + 3 =      ->  5 \t (empty indicator) \t 1 \t 0 \t 0 \t 40000000 \t 0 \t -
//   keys 7 / 0 =      ->  ... \t 3:Floating point division by zero
//   t2n 0.5           ->  ok 3ffe8000000000000000
//   n2t 3fff8000000000000000  ->  1
//   i2t -5            ->  -5

#include "tools/calc-keys/KeysProtocol.h"

#include "calculator/Calculator.h"
#include "calculator/Extended80.h"
#include "calculator/KeySequence.h"
#include "calculator/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// The driver looks at the engine's state, not at a window.
struct SilentView final : CalculatorView {
    void ShowDisplay(const std::string&) override {}
    void ShowIndicator(std::string_view) override {}
    void EnableOperatorKeys(bool) override {}
};

// A token is one key's caption, or digits and points typed one key at a
// time ("12.5" is the keys 1, 2, ., 5).
bool IsKeyToken(std::string_view token)
{
    // A lone character may be any key, but a longer token may hold entry keys only: "12.5" passes
    // and "2+" does not.
    if (token.size() == 1 && KeyForCaption(token.front()))
        return true;
    // The test for empty is needed because all_of is true for an empty range.
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
        const std::optional<Key> key = KeyForCaption(c);
        return key && IsEntryKey(*key);
    });
}

// Tokens are separated by single spaces: two spaces in a row make an empty
// token, which is no key.
std::vector<std::string_view> SplitTokens(std::string_view text)
{
    // The views point into the caller's text and are valid only as long as it is.
    std::vector<std::string_view> tokens;
    for (;;) {
        const std::size_t space = text.find(' ');
        // Without a further space, find returns npos and substr takes the whole rest. "2  +" gives
        // "2", an empty token and "+".
        tokens.push_back(text.substr(0, space));
        if (space == std::string_view::npos)
            return tokens;
        text.remove_prefix(space + 1);
    }
}

char PendingOpField(PendingOperation operation)
{
    // An operation's enumerator value is written directly as a character; None is written as 0 so
    // that the field stays printable.
    return operation == PendingOperation::None ? '0' : static_cast<char>(operation);
}

std::string SingleHex(float value)
{
    constexpr char kHexDigits[] = "0123456789abcdef";
    auto bits = std::bit_cast<std::uint32_t>(value);
    std::string text(8, '0');
    // Fills the digits from the right, four bits at a time, always all eight, so leading zeros are
    // kept. 2.0f gives seven zeros and then the 4 of 40000000.
    for (std::size_t i = text.size(); i-- > 0; bits >>= 4)
        text[i] = kHexDigits[bits & 0xF];
    return text;
}

}  // namespace

std::string KeysProtocol::Answer(std::string_view line)
{
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string_view argument = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    // Tells "keys", which presses nothing, from "keys " with a trailing space, which yields one
    // empty token and is refused.
    const bool hasArgument = space != std::string_view::npos;

    if (command == "keys")
        return AnswerKeys(hasArgument ? SplitTokens(argument) : std::vector<std::string_view>());
    if (command == "sep")
        return AnswerSeparator(argument);
    if (command == "t2n")
        return AnswerTextToNumber(argument);
    if (command == "n2t")
        return AnswerNumberToText(argument);
    if (command == "i2t")
        return AnswerIntegerToText(argument);
    if (line.empty())
        return "bad empty line";
    return "bad unknown command";
}

std::string KeysProtocol::AnswerKeys(const std::vector<std::string_view>& tokens) const
{
    // All tokens are checked before a calculator exists, so a line with one bad token presses no
    // keys at all.
    std::string captions;
    for (const std::string_view token : tokens) {
        if (!IsKeyToken(token))
            return "bad unknown key token \"" + std::string(token) + "\"";
        captions += token;
    }

    SilentView view;
    // Each line starts with a new calculator, so only the separator carries over from earlier
    // lines. It is set before the first key is delivered.
    Calculator calculator(view);
    calculator.SetDecimalSeparator(separator_);
    const std::string failures = DeliverKeys(calculator, captions);

    // The fields are read after the last key and show the final state; failures on the way appear
    // only in the last field.
    std::string answer = calculator.Display();
    answer += '\t';
    answer += calculator.Indicator();
    answer += '\t';
    answer += calculator.OperatorKeysEnabled() ? '1' : '0';
    answer += '\t';
    answer += calculator.PointEntered() != 0 ? '1' : '0';
    answer += '\t';
    answer += PendingOpField(calculator.PendingOp());
    answer += '\t';
    answer += SingleHex(calculator.FirstOperand());
    answer += '\t';
    answer += calculator.OverflowOutstanding() ? '1' : '0';
    answer += '\t';
    answer += failures;
    return answer;
}

std::string KeysProtocol::AnswerSeparator(std::string_view argument)
{
    // The size is counted in bytes, so a character that takes several bytes in UTF-8 is refused
    // and the old separator stays.
    if (argument.size() != 1)
        return "bad separator must be one character";
    // Applies to the keys, t2n and n2t lines that follow, until the next sep.
    separator_ = argument[0];
    return "ok";
}

std::string KeysProtocol::AnswerTextToNumber(std::string_view text) const
{
    try {
        return "ok " + TextToNumber(text, separator_).ToHex20();
    } catch (const EConvertError& failure) {
        // Text that does not convert is a normal answer here, marked err; the bad answers are for
        // malformed requests.
        return "err " + failure.Message();
    }
}

std::string KeysProtocol::AnswerNumberToText(std::string_view hex) const
{
    const std::optional<Extended80> value = Extended80::FromHex20(hex);
    if (!value)
        return "bad value must be 20 lowercase hex digits";
    return NumberToText(*value, separator_);
}

std::string KeysProtocol::AnswerIntegerToText(std::string_view number)
{
    std::int32_t value = 0;
    const char* const end = number.data() + number.size();
    const auto parsed = std::from_chars(number.data(), end, value);
    // from_chars stops at the first character it cannot use and reports overflow in ec. So "12x"
    // fails because the end is not reached, and 2147483648 because it is one above the largest
    // value.
    if (number.empty() || parsed.ec != std::errc() || parsed.ptr != end)
        return "bad not a 32-bit integer";
    return IntegerToText(value);
}
