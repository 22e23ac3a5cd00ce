// Number to text: the 18-digit rounding from the exact decimal exponent, the
// rounding to 15 digits on the 16th, the fixed and scientific layouts, the
// values that give "0", "INF" and "NAN", and IntegerToText.

#include "calculator/NumberText.h"
#include "calculator/PowersOfTen.h"
#include "tests/calculator/ExactArithmetic.h"
#include "tests/calculator/Hex20.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using RowPrinting::PrintTo;

struct ShowCase {
    const char* name;
    const char* hex;
    const char* text;
    // Rows that leave this out use the point; the comma rows at the end of the table set it.
    char separator = '.';
};

// The layout follows the value after rounding: 999999999999999.5 becomes 10^15, which has 16
// integer digits and so is shown as 1E15, while 999999999999999.4 stays fixed. At the small end
// 0.0001 is the last power of ten in fixed form. Denormals show as "0", and the sign is dropped
// for zero and NaN but kept for infinity.
const ShowCase kShowCases[] = {
    {"Integer", "4001a000000000000000", "5"},
    {"Fraction", "4000a000000000000000", "2.5"},
    {"NegativeFraction", "c000a000000000000000", "-2.5"},
    {"NegativeWithIntegerPart", "c0099a50000000000000", "-1234.5"},
    {"OneThird", "3ffdaaaaaaaaaaaaaaab", "0.333333333333333"},
    {"TwoThirdsRoundsUp", "3ffeaaaaaaaaaaaaaaab", "0.666666666666667"},
    {"TenThirds", "4000d555555555555555", "3.33333333333333"},
    {"OneSeventh", "3ffc9249249249249249", "0.142857142857143"},
    {"TenToThe14IsFixed", "402db5e620f480000000", "100000000000000"},
    {"FifteenNinesAreFixed", "4030e35fa9319fffc000", "999999999999999"},
    {"TenToThe15IsScientific", "4030e35fa931a0000000", "1E15"},
    {"HalfAboveFifteenNinesRoundsToScientific", "4030e35fa9319fffe000", "1E15"},
    {"PointFourAboveFifteenNinesStaysFixed", "4030e35fa9319fffd99a", "999999999999999"},
    {"SixteenNines", "40348e1bc9bf03fffc00", "1E16"},
    {"EighteenDigitsRoundedToFifteen", "4037db4da5d31879a700", "1.23456789012346E17"},
    {"TwoToThe64", "403f8000000000000000", "1.84467440737096E19"},
    {"TenThousandthIsFixed", "3ff1d1b71758e219652c", "0.0001"},
    {"SmallFixedKeepsAllDigits", "3ff281725b672ee3425a", "0.00012345"},
    {"HundredThousandthIsScientific", "3feea7c5ac471b478423", "1E-5"},
    {"BelowTenThousandthIsScientific", "3ff1d1b1b8f5298d421d", "9.999E-5"},
    {"ScientificWithFraction", "3feefba8826aa8eb4635", "1.5E-5"},
    {"LongestText", "8c17c0e391ab744c8eb6", "-1.23456789012345E-4000"},
    {"Zero", "00000000000000000000", "0"},
    {"NegativeZeroHasNoSign", "80000000000000000000", "0"},
    {"SmallestDenormal", "00000000000000000001", "0"},
    {"LargestDenormal", "00007fffffffffffffff", "0"},
    {"NegativeDenormal", "80000000000663278e62", "0"},
    {"PseudoDenormal", "00008000000000000000", "0"},
    {"Infinity", "7fff8000000000000000", "INF"},
    {"NegativeInfinity", "ffff8000000000000000", "-INF"},
    {"QuietNaN", "7fffc000000000000000", "NAN"},
    {"NegativeNaNHasNoSign", "ffffc000000000000000", "NAN"},
    {"PseudoInfinityIsNaN", "7fff0000000000000000", "NAN"},
    {"UnnormalIsNaN", "3fff4000000000000000", "NAN"},
    {"LargestExtended", "7ffeffffffffffffffff", "1.18973149535723E4932"},
    {"SmallestNormalExtended", "00018000000000000000", "3.36210314311209E-4932"},
    {"LargestSingle", "407effffff0000000000", "3.40282346638529E38"},
    {"SmallestNormalSingle", "3f818000000000000000", "1.17549435082229E-38"},
    {"SmallestDenormalSingle", "3f6a8000000000000000", "1.40129846432482E-45"},
    {"SingleNearestOneTenth", "3ffbcccccd0000000000", "0.100000001490116"},
    {"CommaInFixedForm", "4000a000000000000000", "2,5", ','},
    {"CommaInSmallFixedForm", "3ff281725b672ee3425a", "0,00012345", ','},
    {"CommaInScientificForm", "c037db4da5d31879a700", "-1,23456789012346E17", ','},
};

class NumberToTextCases : public ::testing::TestWithParam<ShowCase> {};

TEST_P(NumberToTextCases, ShowsTheValue)
{
    const ShowCase& c = GetParam();
    EXPECT_EQ(NumberToText(FromHex20(c.hex), c.separator), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberToTextCases, ::testing::ValuesIn(kShowCases), RowName());

// These rows start from text, so they cover TextToNumber and NumberToText together, including the
// small error of reading.
struct ReadBackCase {
    const char* name;
    const char* text;
    const char* shown;
};

// 1.000000000000005 may not be exact in binary, but its 18 digits are 100000000000000500, and the
// 16th digit, a 5, rounds it up. 0.99999999999999950 carries through all fifteen nines to 1.
const ReadBackCase kReadBackCases[] = {
    {"TieAtSixteenthDigitRoundsUp", "1.000000000000005", "1.00000000000001"},
    {"TwentyNinesShowAsTenToThe20", "99999999999999999999", "1E20"},
    {"UnderflowShowsZero", "1E-4999", "0"},
    {"DenormalShowsZero", "1E-4940", "0"},
    {"PointNineFiveRoundsUpToOne", "0.99999999999999950", "1"},
    {"LargestPowerInRange", "1E4932", "1E4932"},
};

class NumberToTextReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(NumberToTextReadBack, ShowsTheTextRead)
{
    const ReadBackCase& c = GetParam();
    EXPECT_EQ(NumberToText(TextToNumber(c.text, '.'), '.'), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberToTextReadBack, ::testing::ValuesIn(kReadBackCases), RowName());

// The rounding to 15 digits looks at the 16th digit of the 18 alone.
struct RoundCase {
    const char* name;
    // The digits are an 18-digit integer and the value is 0.digits * 10^exponent:
    // {250000000000000000, 1} is 2.5.
    Decimal18 decimal;
    const char* digits;
    int exponent;
};

// In ...499 the 16th digit is 4, so the two nines after it change nothing. In {999999999999999500,
// 3} the carry turns fifteen nines into 10^15, which is written as the digit 1 with exponent 4.
const RoundCase kRoundCases[] = {
    {"SixteenthDigitFiveRoundsUp", {100000000000000500, 1}, "100000000000001", 1},
    {"SixteenthDigitFourRoundsDown", {100000000000000499, 1}, "1", 1},
    {"CarryThroughNinesGrowsTheExponent", {999999999999999500, 3}, "1", 4},
    {"NinesBelowTheTieStay", {999999999999999499, 3}, "999999999999999", 3},
    {"TrailingZerosRemoved", {250000000000000000, 1}, "25", 1},
};

class RoundTo15DigitsCases : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTo15DigitsCases, RoundsOnTheSixteenthDigit)
{
    const RoundCase& c = GetParam();
    const DecimalDigits rounded = RoundTo15Digits(c.decimal, false);
    EXPECT_EQ(rounded.digits, c.digits);
    EXPECT_EQ(rounded.exponent, c.exponent);
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTo15DigitsCases, ::testing::ValuesIn(kRoundCases), RowName());

// The E with 10^(E-1) <= value < 10^E, found exactly.
int ExactDecimalExponent(const Extended80& value)
{
    // A first guess from the binary exponent, then exact steps.
    const int e2 = value.BiasedExponent() - Extended80::kExponentBias;
    // The factor is log10(2). For 5 the binary exponent is 2, and floor(0.602) + 1 gives 1, which
    // is right. For 12 it is 3, the guess is again 1, and the second loop raises it to 2.
    int exponent = static_cast<int>(std::floor(e2 * 0.30102999566398120)) + 1;
    // The value must be positive and finite. Zero lies below every power of ten, so this loop
    // would not end; RandomNormal and RandomNearPowerOfTen supply positive values.
    while (CompareWithDecimal(value, 1, exponent - 1) < 0)
        --exponent;
    while (CompareWithDecimal(value, 1, exponent) >= 0)
        ++exponent;
    return exponent;
}

Extended80 RandomNormal(std::mt19937_64& random)
{
    Extended80 bits;
    // The remainder is 0 to 0x7FFD, so the exponent field is 1 to 0x7FFE. That leaves out 0 (zero
    // and denormals) and 0x7FFF (infinities and NaNs), and the sign bit stays clear.
    bits.signAndExponent = static_cast<std::uint16_t>(1 + random() % 0x7FFE);
    // Without the integer bit an exponent in this range would make an unnormal, which NumberToText
    // shows as NAN.
    bits.significand = random() | Extended80::kIntegerBit;
    return bits;
}

// Values next to a power of ten, where the decimal exponent is hardest to
// tell: the nearest extended to 10^k (k >= 0) or to 1 / 10^k, moved by 0 to
// about 2^36 units in the last place (a relative 4E-9) either way.
Extended80 RandomNearPowerOfTen(std::mt19937_64& random)
{
    // 0 to 4929, so the reciprocal taken below is also a normal number: the smallest normal is
    // about 3.36E-4932.
    const int power = static_cast<int>(random() % 4930);
    Extended80 value = NearestPowerOfTen(power);
    FloatFlags flags;
    if (random() % 2 == 0)
        value = Divide(Int(1), value, flags);
    // The shift is 28 to 63 bits, which leaves 36 bits down to 1. Offsets of a few units are
    // therefore drawn as well as large ones.
    const Extended80 units = Extended80::FromUnsigned(random() >> (28 + random() % 36));
    // One unit in the last of the 64 significand bits: 2^-63 for a value of 1. At 10^-4929 it is
    // 2^-16437, a denormal but still representable.
    const Extended80 unit = PowerOfTwo(value.BiasedExponent() - Extended80::kExponentBias - 63);
    const Extended80 offset = Multiply(units, unit, flags);
    return random() % 2 == 0 ? Add(value, offset, flags) : Subtract(value, offset, flags);
}

// The 18 digits are the scaled value rounded to an integer, ties to even,
// scaled from the exact decimal exponent; a carry to 10^18 moves to 10^17.
void ExpectDecimal18(const Extended80& value)
{
    int exponent = ExactDecimalExponent(value);
    FloatFlags flags;
    // For 2.5 the exponent is 1, so the value is scaled by 10^17 to 250000000000000000. The flags
    // are required by the call and are not examined.
    std::uint64_t digits = RoundHalfEven(ScaleByPowerOfTen(value, 18 - exponent, flags));
    // 10^18 has 19 digits. Dividing by ten and raising the exponent keeps the same value in 18
    // digits.
    if (digits == 1'000'000'000'000'000'000) {
        digits /= 10;
        ++exponent;
    }
    const Decimal18 decimal = ToDecimal18(value);
    EXPECT_EQ(decimal.digits, digits) << Hex20(value);
    EXPECT_EQ(decimal.exponent, exponent) << Hex20(value);
}

TEST(NumberToTextRandom, EighteenDigitsAreTheScaledValueRoundedToEven)
{
    // The seed is fixed and the standard defines this generator's sequence, so a failure recurs
    // with the same values on each run.
    std::mt19937_64 random(4321);
    for (int i = 0; i < 1000; ++i)
        ExpectDecimal18(RandomNormal(random));
}

TEST(NumberToTextRandom, DecimalExponentIsExactNextToPowersOfTen)
{
    std::mt19937_64 random(8765);
    for (int i = 0; i < 1000; ++i)
        ExpectDecimal18(RandomNearPowerOfTen(random));
}

// A shown number as its significant digits and decimal exponent E (value
// 0.digits * 10^E), read from either layout.
struct ShownDecimal {
    std::string digits;
    int exponent = 0;
    // Compares the digits and the exponent, so a fixed and a scientific text of the same number
    // are equal.
    friend bool operator==(const ShownDecimal&, const ShownDecimal&) = default;
};

// Counts the digits before the point, takes off the leading zeros and adds the written exponent.
// "0.00012345" has one integer digit and four leading zeros, giving 12345 with exponent -3;
// "1.5E-5" gives 15 with exponent -4. The text must be a positive, non-zero number with a point as
// separator.
ShownDecimal ParseShown(const std::string& text)
{
    const std::size_t e = text.find('E');
    // Without an E, e is npos and substr takes the whole text.
    const std::string mantissa = text.substr(0, e);
    const int written = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    const std::size_t point = mantissa.find('.');
    std::string digits = mantissa;
    // A text without a point is all integer digits, which the branch below corrects when there is
    // one.
    int integerDigits = static_cast<int>(mantissa.size());
    if (point != std::string::npos) {
        digits.erase(point, 1);
        integerDigits = static_cast<int>(point);
    }
    const std::size_t first = digits.find_first_not_of('0');
    const std::size_t last = digits.find_last_not_of('0');
    ShownDecimal shown;
    shown.digits = digits.substr(first, last - first + 1);
    shown.exponent = integerDigits - static_cast<int>(first) + written;
    return shown;
}

// A 15-digit decimal read and shown again comes back unchanged: reading
// errs by a few units in the last of 64 bits, far below the 3 dropped digits.
TEST(NumberToTextRandom, FifteenDigitDecimalsComeBackUnchanged)
{
    std::mt19937_64 random(2718);
    for (int i = 0; i < 2000; ++i) {
        // 10^14 plus a remainder below 9 * 10^14 has exactly 15 digits, and the first is not zero.
        std::string digits = std::to_string(100'000'000'000'000 + random() % 900'000'000'000'000);
        // -4900 to 4899, which keeps the values clear of overflow and of the denormals that are
        // shown as "0".
        const int exponent = static_cast<int>(random() % 9800) - 4900;
        // The text has one digit before the point while ShownDecimal has none, hence exponent - 1:
        // 0.15 * 10^1 is written 1.5E0.
        const std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(exponent - 1);
        // ParseShown drops trailing zeros, so the expected digits must lose them too. The first
        // digit is not zero, so something is always left.
        digits.erase(digits.find_last_not_of('0') + 1);

        const std::string shown = NumberToText(TextToNumber(text, '.'), '.');
        EXPECT_EQ(ParseShown(shown), (ShownDecimal{digits, exponent})) << text << " shown as " << shown;
    }
}

struct IntegerCase {
    const char* name;
    std::int32_t value;
    const char* text;
};

// The smallest value is written as a difference because 2147483648 does not fit a 32-bit int. For
// the same reason its digits cannot be had by negating it in 32 bits, which makes it the row to
// watch when IntegerToText changes.
const IntegerCase kIntegerCases[] = {
    {"Zero", 0, "0"},
    {"OneDigit", 7, "7"},
    {"TwoDigits", 59, "59"},
    {"Negative", -5, "-5"},
    {"NoGrouping", 1000000, "1000000"},
    {"Largest", 2147483647, "2147483647"},
    {"Smallest", -2147483647 - 1, "-2147483648"},
};

class IntegerToTextCases : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerToTextCases, WritesDecimal)
{
    EXPECT_EQ(IntegerToText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, IntegerToTextCases, ::testing::ValuesIn(kIntegerCases), RowName());

}  // namespace
