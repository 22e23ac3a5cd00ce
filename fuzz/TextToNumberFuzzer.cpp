// Fuzzes TextToNumber with any bytes and any separator (the first byte),
// and what it accepts through NumberToText and back:
// - a refused text gives exactly the conversion message with the whole text;
// - an accepted text gives a finite value and ReadDecimalText reads it too;
// - NumberToText of it is 1 to 23 characters, and (for separators that
//   cannot be mistaken for a digit, blank, sign or exponent) reads back;
// - shown again, a normal value read back gives the same text: 15 digits
//   survive a reading that errs by a few units in the 64th bit.

#include "calculator/Extended80.h"
#include "calculator/FloatEnvironment.h"
#include "calculator/NumberText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool SeparatorReadsBack(char separator)
{
    const bool digit = separator >= '0' && separator <= '9';
    return !digit && separator != ' ' && separator != '+' && separator != '-' && separator != 'E' && separator != 'e';
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitFloatEnvironment(), true);
    (void)initialised;
    if (size == 0)
        return 0;
    const char separator = static_cast<char>(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    Extended80 value;
    try {
        value = TextToNumber(text, separator);
    } catch (const EConvertError& error) {
        Require(error.Message() == "'" + std::string(text) + "' is not a valid floating point value");
        return 0;
    }
    const Extended80::Kind kind = value.Classify();
    Require(kind != Extended80::Kind::Infinity && kind != Extended80::Kind::NaN);
    Require(ReadDecimalText(text, separator).has_value());

    const std::string shown = NumberToText(value, separator);
    Require(!shown.empty() && shown.size() <= 23);
    if (!SeparatorReadsBack(separator))
        return 0;
    const Extended80 again = TextToNumber(shown, separator);  // throws, and so fails, if refused
    if (again.Classify() == Extended80::Kind::Normal)
        Require(NumberToText(again, separator) == shown);
    return 0;
}
