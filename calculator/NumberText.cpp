// Number text conversion: the accumulator reading of TextToNumber, the
// 18-then-15-digit rounding and the layout of NumberToText, and IntegerToText.

#include "calculator/NumberText.h"

#include "calculator/DecimalExponent.h"
#include "calculator/Extended80.h"
#include "calculator/PowersOfTen.h"

#include <cassert>
#include <charconv>
#include <limits>

namespace {

// ---- Text to number ----

constexpr char kBlank = ' ';
// Exponent digits are read until the value is this or more.
constexpr int kExponentStop = 500;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int DigitValue(char c)
{
    return c - '0';
}

// The digit accumulator. Integers below 2^64 are exact in the extended
// format, so while the accumulator stays below 2^64 every multiplication and
// addition is exact and 64-bit integer arithmetic gives the same values. From
// the first digit that would leave that range on, it computes in extended
// precision, one rounding per operation. Once it overflowed it stays
// infinite (inf * 10 + d = inf), so those operations are skipped.
class DigitAccumulator {
public:
    void Push(int digit)
    {
        const auto d = static_cast<std::uint64_t>(digit);
        if (!extended_) {
            if (exact_ <= (kMaxExact - d) / 10) {
                exact_ = exact_ * 10 + d;
                return;
            }
            extended_ = true;
            value_ = Extended80::FromUnsigned(exact_);
        }
        if (flags_.Overflow())
            return;
        value_ = Multiply(value_, kTen, flags_);
        value_ = Add(value_, Extended80::FromUnsigned(d), flags_);
    }

    Extended80 Value() const { return extended_ ? value_ : Extended80::FromUnsigned(exact_); }
    // The faults of the extended steps: overflow once the digits left the
    // extended range.
    FloatFlags Flags() const { return flags_; }

private:
    static constexpr std::uint64_t kMaxExact = std::numeric_limits<std::uint64_t>::max();
    static constexpr Extended80 kTen = kPowersOfTen[1];

    std::uint64_t exact_ = 0;
    bool extended_ = false;
    Extended80 value_;
    FloatFlags flags_;
};

std::optional<Extended80> ConvertText(std::string_view text, char separator)
{
    const std::optional<DecimalText> decimal = ReadDecimalText(text, separator);
    if (!decimal)
        return std::nullopt;
    FloatFlags flags = decimal->flags;
    Extended80 value = ScaleByPowerOfTen(decimal->accumulator, decimal->powerOfTen, flags);
    // Overflow: the digits alone or the scaled value left the extended range.
    // (The accumulator and the factors are never NaN, so nothing is invalid.)
    if (flags.Overflow() || flags.Invalid())
        return std::nullopt;
    if (decimal->negative)
        value = value.Negated();
    return value;
}

// ---- Number to text ----

// 10^17 and 10^18 bound the 18-digit integer.
constexpr std::uint64_t kTenTo17 = 100'000'000'000'000'000;
constexpr std::uint64_t kTenTo18 = 1'000'000'000'000'000'000;
constexpr int kScaledDigits = 18;
constexpr int kShownDigits = 15;
// 10^(18 - 15): the three digits dropped by the rounding to 15.
constexpr std::uint64_t kDroppedDigits = 1000;
// The 16th digit is 5 or more when the three dropped digits are 500 or more.
constexpr std::uint64_t kRoundUpFrom = 500;
constexpr std::uint64_t kTenTo15 = 1'000'000'000'000'000;

// Scientific form outside these decimal exponents.
constexpr int kLargestFixedExponent = 15;
constexpr int kSmallestFixedExponent = -3;

// The text of a number is built in place: the longest, such as
// "-1.23456789012345E-4000", has 23 characters.
class ShortText {
public:
    void Put(char c)
    {
        assert(size_ < kCapacity);
        chars_[size_++] = c;
    }
    void Put(std::string_view text)
    {
        assert(size_ + text.size() <= kCapacity);
        text.copy(chars_ + size_, text.size());
        size_ += text.size();
    }
    void PutRepeated(char c, std::size_t count)
    {
        for (; count > 0; --count)
            Put(c);
    }
    void PutInteger(int value)
    {
        size_ = static_cast<std::size_t>(std::to_chars(chars_ + size_, chars_ + kCapacity, value).ptr - chars_);
    }
    std::string String() const { return std::string(chars_, size_); }

private:
    static constexpr std::size_t kCapacity = 23;
    char chars_[kCapacity];
    std::size_t size_ = 0;
};

// A positive normal value below 2^63 rounded to an integer, ties to even: the
// bits below the units place decide, as they would in adding 2^63 and
// subtracting it again.
std::uint64_t RoundToInteger(Extended80 value)
{
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    assert(value.Classify() == Extended80::Kind::Normal && !value.Negative());
    // value = significand * 2^(e - 63), 2^e <= value < 2^(e + 1).
    const int e = value.BiasedExponent() - Extended80::kExponentBias;
    assert(e < 63);
    if (e < -1)
        return 0;  // below one half
    if (e == -1)
        return value.significand > kHalf ? 1 : 0;  // one half itself goes to the even 0
    const int fractionBits = Extended80::kSignificandBits - 1 - e;
    const std::uint64_t integer = value.significand >> fractionBits;
    const std::uint64_t fraction = value.significand << (Extended80::kSignificandBits - fractionBits);
    if (fraction > kHalf || (fraction == kHalf && (integer & 1) != 0))
        return integer + 1;
    return integer;
}

}  // namespace

std::optional<DecimalText> ReadDecimalText(std::string_view text, char separator)
{
    std::size_t i = 0;
    const std::size_t end = text.size();
    while (i < end && text[i] == kBlank)
        ++i;

    DecimalText result;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }

    DigitAccumulator accumulator;
    bool readDigitOrSeparator = false;
    for (; i < end && IsDigit(text[i]); ++i) {
        accumulator.Push(DigitValue(text[i]));
        readDigitOrSeparator = true;
    }
    std::int64_t fractionDigits = 0;
    if (i < end && text[i] == separator) {
        ++i;
        readDigitOrSeparator = true;
        for (; i < end && IsDigit(text[i]); ++i) {
            accumulator.Push(DigitValue(text[i]));
            ++fractionDigits;
        }
    }
    if (!readDigitOrSeparator)
        return std::nullopt;

    int exponent = 0;
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        for (; i < end && IsDigit(text[i]) && exponent < kExponentStop; ++i)
            exponent = exponent * 10 + DigitValue(text[i]);
        if (negativeExponent)
            exponent = -exponent;
    }

    while (i < end && text[i] == kBlank)
        ++i;
    if (i != end)
        return std::nullopt;

    result.accumulator = accumulator.Value();
    result.flags = accumulator.Flags();
    result.powerOfTen = exponent - fractionDigits;
    return result;
}

Extended80 TextToNumber(std::string_view text, char separator)
{
    const std::optional<Extended80> value = ConvertText(text, separator);
    if (!value) {
        std::string message;
        message.reserve(text.size() + 40);
        message.append("'").append(text).append("' is not a valid floating point value");
        throw EConvertError(std::move(message));
    }
    return *value;
}

Decimal18 ToDecimal18(Extended80 magnitude)
{
    Decimal18 result;
    result.exponent = DecimalExponent(magnitude);
    // The scaled magnitude lies below 10^18: nothing overflows.
    FloatFlags flags;
    const Extended80 scaled = ScaleByPowerOfTen(magnitude, kScaledDigits - result.exponent, flags);
    result.digits = RoundToInteger(scaled);
    if (result.digits == kTenTo18) {
        result.digits = kTenTo17;
        ++result.exponent;
    }
    assert(result.digits >= kTenTo17 && result.digits < kTenTo18);
    return result;
}

DecimalDigits RoundTo15Digits(Decimal18 decimal, bool negative)
{
    std::uint64_t kept = decimal.digits / kDroppedDigits;
    int exponent = decimal.exponent;
    if (decimal.digits % kDroppedDigits >= kRoundUpFrom) {
        ++kept;
        if (kept == kTenTo15) {  // 999999999999999 + 1: the carry passed the first digit
            kept = kTenTo15 / 10;
            ++exponent;
        }
    }

    char digits[kShownDigits] = {};
    const char* end = std::to_chars(digits, digits + kShownDigits, kept).ptr;
    while (end[-1] == '0')  // the first digit is never 0
        --end;

    DecimalDigits result;
    result.negative = negative;
    result.digits.assign(digits, static_cast<std::size_t>(end - digits));
    result.exponent = exponent;
    return result;
}

std::string LayOutNumber(const DecimalDigits& number, char separator)
{
    const std::string_view digits = number.digits;
    const int exponent = number.exponent;
    ShortText text;
    if (number.negative)
        text.Put('-');

    if (exponent > kLargestFixedExponent || exponent < kSmallestFixedExponent) {
        text.Put(digits[0]);
        if (digits.size() > 1) {
            text.Put(separator);
            text.Put(digits.substr(1));
        }
        text.Put('E');
        const int shownExponent = exponent - 1;
        if (shownExponent < 0)
            text.Put('-');
        text.PutInteger(shownExponent < 0 ? -shownExponent : shownExponent);
    } else if (exponent >= 1) {
        const auto integerDigits = static_cast<std::size_t>(exponent);
        if (digits.size() <= integerDigits) {
            text.Put(digits);
            text.PutRepeated('0', integerDigits - digits.size());
        } else {
            text.Put(digits.substr(0, integerDigits));
            text.Put(separator);
            text.Put(digits.substr(integerDigits));
        }
    } else {
        text.Put('0');
        text.Put(separator);
        text.PutRepeated('0', static_cast<std::size_t>(-exponent));
        text.Put(digits);
    }
    return text.String();
}

std::string NumberToText(Extended80 value, char separator)
{
    switch (value.Classify()) {
    case Extended80::Kind::Zero:
    case Extended80::Kind::Denormal:
        return "0";
    case Extended80::Kind::Infinity:
        return value.Negative() ? "-INF" : "INF";
    case Extended80::Kind::NaN:
    case Extended80::Kind::Unnormal:
        return "NAN";
    case Extended80::Kind::Normal:
        break;
    }
    const Decimal18 decimal = ToDecimal18(value.Magnitude());
    return LayOutNumber(RoundTo15Digits(decimal, value.Negative()), separator);
}

std::string IntegerToText(std::int32_t value)
{
    char buffer[12];  // "-2147483648" and room to spare
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}
