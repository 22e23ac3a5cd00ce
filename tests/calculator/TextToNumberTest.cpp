// Text to number: the accepted form, the accumulator, the exponent reading
// that stops at 500, the scaling and the refusals, with every accepted value
// checked as its 80-bit pattern.

#include "calculator/FloatEnvironment.h"
#include "calculator/NumberText.h"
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

// Builds the expected wording from the text exactly as it was passed in, blanks included: for two
// blanks it gives "'  ' is not a valid floating point value".
std::string ConvertErrorMessage(const std::string& text)
{
    return "'" + text + "' is not a valid floating point value";
}

// A fraction of 5121 digits whose accumulator, 10^4920, is inside the range:
// its scale 10^-5121 is past the limit, so it reads as 0, while the same
// digits with "E2" (scale 10^-5119) are scaled and read as 1E-199.
const std::string kLongFraction = "." + std::string(200, '0') + "1" + std::string(4920, '0');

// One accepted text with its pattern: four hex digits of sign and exponent, then sixteen of
// significand. For "  12  ", 4002 is 3 above the bias 3fff and c000... stands for 1.5, so the
// value is 1.5 * 2^3 = 12.
struct AcceptCase {
    const char* name;
    std::string text;
    const char* hex;
    char separator = '.';
};

// The rows using kLongFraction copy it while the program starts, so it must stay defined above
// this table. The two accumulator ties lie above 2^64, where neighbouring values are 2 apart: 2^64
// + 1 falls back to 2^64 and 2^64 + 3 goes up to 2^64 + 4, each time to the even significand.
const AcceptCase kAcceptCases[] = {
    {"BlanksAroundAreSkipped", "  12  ", "4002c000000000000000"},
    {"PlusSign", "+7", "4001e000000000000000"},
    {"PointAloneIsZero", ".", "00000000000000000000"},
    {"MinusPointIsNegativeZero", "-.", "80000000000000000000"},
    {"TrailingPoint", "5.", "4001a000000000000000"},
    {"LeadingPoint", ".5", "3ffe8000000000000000"},
    {"ExponentWithoutDigits", "1E", "3fff8000000000000000"},
    {"ExponentSignWithoutDigits", "1e-", "3fff8000000000000000"},
    {"ExponentPlusWithoutDigits", "1E+", "3fff8000000000000000"},
    {"FractionAndExponent", "0.1E1", "3fff8000000000000000"},
    {"OneTenthIsRoundedOnce", "0.1", "3ffbcccccccccccccccd"},
    {"NegativeValue", "-1234.5", "c0099a50000000000000"},
    {"ExponentLeadingZerosUpToStop", "1E0500", "467bf9b2ff649b8695d7"},
    {"ExponentStopsAfterFourDigits", "1E1555", "542cc1c4a4ab5103a703"},
    {"NegativeExponentLeadingZeros", "1E-0000499", "3985a40990a804d28120"},
    {"LargestPowerInRange", "1E4932", "7ffed72cb2a95c7ef6cd"},
    {"ScaleOf33IsRoundedTwice", "1E-33", "3f91a6274bbdd0fadd62"},
    {"UnderflowToZero", "1E-4999", "00000000000000000000"},
    {"NegativeUnderflowToNegativeZero", "-1E-4999", "80000000000000000000"},
    {"UnderflowToDenormal", "1E-4940", "00000000000663278e62"},
    {"TwentyNinesRoundInTheAccumulator", "99999999999999999999", "4041ad78ebc5ac620000"},
    {"TieAtSixteenthDigitReadsAboveOne", "1.000000000000005", "3fff800000000000b425"},
    {"LargestExactAccumulator", "18446744073709551615", "403effffffffffffffff"},
    {"TwoToThe64IsExact", "18446744073709551616", "403f8000000000000000"},
    {"AccumulatorTieRoundsToEvenBelow", "18446744073709551617", "403f8000000000000000"},
    {"AccumulatorTieRoundsToEvenAbove", "18446744073709551619", "403f8000000000000002"},
    {"ThirtyDigitsRoundPerDigit", "123456789012345678901234567890", "405fc77487fb61b9f076"},
    {"ScalePastLimitGivesZero", kLongFraction, "00000000000000000000"},
    {"ScaleJustInsideLimitIsComputed", kLongFraction + "E2", "3d69f4f1b4d515acb940"},
    {"CommaSeparator", "1,5", "3fffc000000000000000", ','},
    {"CommaSeparatorWithExponent", "-2,5E1", "c003c800000000000000", ','},
};

class TextToNumberAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(TextToNumberAccepts, ReadsTheExpectedBits)
{
    const AcceptCase& c = GetParam();
    try {
        // Patterns are compared instead of values because 0 and -0 are equal as numbers, while the
        // rows "." and "-." differ in just the sign bit.
        EXPECT_EQ(Hex20(TextToNumber(c.text, c.separator)), c.hex);
    } catch (const EConvertError& error) {
        ADD_FAILURE() << error.Message();
    }
}

// The name field becomes the last part of the test's name, so within a table each name must be
// unique and made of characters googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Table, TextToNumberAccepts, ::testing::ValuesIn(kAcceptCases), RowName());

struct RejectCase {
    const char* name;
    std::string text;
    char separator = '.';
};

// The exponent rows pair with accepted ones. In "1E15555" the reading goes 1, 15, 155, 1555 and
// stops, being past 500, so the last 5 is left over and the text is refused. "1E5000" stops at 500
// with a 0 left over, whereas 4999 is read whole because 499 is still below the stop; "1E4999" is
// then refused for its size.
const RejectCase kRejectCases[] = {
    {"Empty", ""},
    {"BlanksOnly", "  "},
    {"SignOnly", "+"},
    {"MinusOnly", "-"},
    {"ExponentWithoutDigits", "E5"},
    {"SecondPoint", "1.5."},
    {"ResultWithAppendedPoint", "0.25."},
    {"TrailingLetter", "12a"},
    {"LeadingTab", "\t1"},
    {"BlankAfterSign", "- 5"},
    {"BlankInsideDigits", "1 5"},
    {"TwoSigns", "+-1"},
    {"SecondExponent", "1E5E5"},
    {"ExponentDigitAfterStop", "1E15555"},
    {"ExponentFiveThousand", "1E5000"},
    {"NegativeExponentFiveThousand", "1E-5000"},
    {"OverflowJustPastRange", "1E4933"},
    {"OverflowLargestExponent", "1E4999"},
    {"AccumulatorOverflow", "1" + std::string(4933, '0')},
    {"CommaWhileSeparatorIsPoint", "1,5"},
    {"PointWhileSeparatorIsComma", "1.5", ','},
};

class TextToNumberRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(TextToNumberRejects, WithTheWholeTextInTheMessage)
{
    const RejectCase& c = GetParam();
    try {
        const Extended80 value = TextToNumber(c.text, c.separator);
        // Reached only when nothing was thrown; the pattern shows what the text was taken for.
        ADD_FAILURE() << "read as " << Hex20(value);
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), ConvertErrorMessage(c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TextToNumberRejects, ::testing::ValuesIn(kRejectCases), RowName());

// The intermediate form: the accumulator and the power of ten it is scaled by.
struct ReadCase {
    const char* name;
    const char* text;
    bool negative;
    const char* accumulatorHex;
    // The written exponent less the number of fraction digits: "1.25E3" gives the accumulator 125
    // and the power 3 - 2 = 1.
    std::int64_t powerOfTen;
};

const ReadCase kReadCases[] = {
    {"FractionDigitsLowerThePower", "1.25E3", false, "4005fa00000000000000", 1},
    {"NegativeSignIsKeptApart", "-.5", true, "4001a000000000000000", -1},
    {"ExponentReadUpToStop", "1E0500", false, "3fff8000000000000000", 500},
    {"NegativeExponent", "1E-0000499", false, "3fff8000000000000000", -499},
    {"AccumulatorRoundsPastSixtyFourBits", "99999999999999999999", false, "4041ad78ebc5ac620000", 0},
    {"LeadingFractionZerosOnlyCount", "0.000", false, "00000000000000000000", -3},
};

class ReadDecimalTextForm : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDecimalTextForm, GivesAccumulatorAndPower)
{
    const ReadCase& c = GetParam();
    const std::optional<DecimalText> read = ReadDecimalText(c.text, '.');
    // Has to be an ASSERT: the lines below dereference the optional, so a refused text must end
    // the test here.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->negative, c.negative);
    EXPECT_EQ(Hex20(read->accumulator), c.accumulatorHex);
    EXPECT_EQ(read->powerOfTen, c.powerOfTen);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadDecimalTextForm, ::testing::ValuesIn(kReadCases), RowName());

// A plain TEST, not built on the class of the same name. The table's tests are registered with the
// prefix "Table/", so the two suites stay apart. Reading 10^4933 succeeds at this stage; it is
// TextToNumber that refuses the same digits, in the AccumulatorOverflow row.
TEST(ReadDecimalTextForm, DigitsBeyondTheRangeGiveAnInfiniteAccumulator)
{
    const std::optional<DecimalText> read = ReadDecimalText("1" + std::string(4933, '0'), '.');
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->accumulator.Classify(), Extended80::Kind::Infinity);
}

// Digits as a text meaning digits * 10^power: in exponent form, or with the
// point placed among the digits (leading zeros added as needed). Trailing
// zeros would make the accumulator longer than the digits, so a positive
// power always takes the exponent form.
std::string DecimalTextFor(std::uint64_t digits, int power, std::mt19937_64& random)
{
    std::string text = std::to_string(digits);
    // For a power of 0 or more no random number is drawn, so reordering this condition would
    // change all texts that follow from the same seed.
    if (power >= 0 || random() % 2 == 0)
        return text + "E" + std::to_string(power);
    const auto fraction = static_cast<std::size_t>(-power);
    // Digits 1234 with power -6 give "0.001234", and with power -4 "0.1234". This case must come
    // first, since the unsigned subtraction below would wrap for a fraction longer than the
    // digits.
    if (fraction >= text.size())
        return "0." + std::string(fraction - text.size(), '0') + text;
    // Digits 1234 with power -2: the point goes in at 4 - 2 = 2, giving "12.34".
    return text.insert(text.size() - fraction, ".");
}

// Gives a value from 1 up to maxDigits digits long, shorter when the first digits drawn are 0.
// maxDigits must not exceed 19: nineteen nines still fit in 64 bits, twenty would wrap.
std::uint64_t RandomDigits(std::mt19937_64& random, int maxDigits)
{
    const int count = 1 + static_cast<int>(random() % static_cast<std::uint64_t>(maxDigits));
    std::uint64_t digits = 0;
    for (int i = 0; i < count; ++i)
        digits = digits * 10 + random() % 10;
    return digits == 0 ? 1 : digits;
}

// Up to 19 digits stay exact in the accumulator, and scales up to 27 use one
// exact power of ten: the result must be correctly rounded.
TEST(TextToNumberRandom, ShortTextsAreCorrectlyRounded)
{
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t digits = RandomDigits(random, 19);
        // Gives -27 to 27. 10^27 is the last power of ten that is exact in a 64-bit significand,
        // because 5^27 is below 2^64 and 5^28 is not.
        const int power = static_cast<int>(random() % 55) - 27;
        const std::string text = DecimalTextFor(digits, power, random);
        const Extended80 value = TextToNumber(text, '.');
        EXPECT_TRUE(IsNearestExtended(value, digits, power)) << text << " read as " << Hex20(value);
    }
}

// Any scale: the digits multiplied or divided by 10^(m mod 32), then
// 10^(32 * ((m / 32) mod 16)), then 10^(512 * (m / 512)), each the nearest
// extended power (computed here from exact integers), one rounding per step.
Extended80 ScaledByExactPowers(Extended80 value, int power)
{
    const int magnitude = power < 0 ? -power : power;
    // The three parts add up to the magnitude: 1234 splits into 18, 192 and 1024. Each step
    // rounds, so the order from small to large is part of the expected result.
    for (const int factorPower : {magnitude % 32, 32 * ((magnitude / 32) % 16), 512 * (magnitude / 512)}) {
        const Extended80 factor = NearestPowerOfTen(factorPower);
        FloatFlags flags;
        // Negative powers divide by the positive power, as 10^-n has no exact binary form. The
        // flags go unread; an overflow shows as an infinite result, which the caller checks.
        value = power < 0 ? Divide(value, factor, flags) : Multiply(value, factor, flags);
    }
    return value;
}

TEST(TextToNumberRandom, AnyScaleUsesThreeNearestPowers)
{
    std::mt19937_64 random(77);
    for (int i = 0; i < 1500; ++i) {
        const std::uint64_t digits = RandomDigits(random, 19);
        // Gives -4960 to 4939, which reaches past both ends of the range, into underflow and
        // overflow. It must stay within four-digit exponents below 5000, or texts would be refused
        // for their form and not their size.
        const int power = static_cast<int>(random() % 9900) - 4960;
        const std::string text = std::to_string(digits) + "E" + std::to_string(power);
        const Extended80 expected = ScaledByExactPowers(Extended80::FromUnsigned(digits), power);
        try {
            const Extended80 value = TextToNumber(text, '.');
            EXPECT_EQ(Hex20(value), Hex20(expected)) << text;
        } catch (const EConvertError&) {
            // A refusal is right only where the three steps overflowed.
            EXPECT_EQ(expected.Classify(), Extended80::Kind::Infinity) << text << " refused, expected " << Hex20(expected);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(TextToNumberEnvironment, UsesItsOwnControlWordAndGivesTheCallersBack)
{
    // 53-bit significand, rounding up: 1 / 10 would come out differently.
    constexpr std::uint16_t kForeignWord = 0x0B3F;
    std::uint16_t word = kForeignWord;
    asm volatile("fldcw %0" : : "m"(word) : "memory");
    const Extended80 value = TextToNumber("0.1", '.');
    // Must be read before the reset below, which replaces the control word. The checks come after
    // the reset, so they and later tests run in the engine's environment again.
    const std::uint16_t after = CurrentControlWord();
    ResetFloatEnvironment();

    EXPECT_EQ(Hex20(value), "3ffbcccccccccccccccd");
    EXPECT_EQ(after & kEffectiveFields, kForeignWord & kEffectiveFields);
}
#endif

}  // namespace
