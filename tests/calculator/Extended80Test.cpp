// The extended type: its 20-hex-digit form, and its arithmetic on the cases
// that decide whether it is the x87's: ties at the 64th bit, denormal and
// overflowing results, signed zeros, the encodings the x87 does not support, and the
// choice between two NaNs. Expected bits and flags as an x87 gives them; the
// x87 test (x86 only) compares millions of random operations, and the digest
// below carries its answers to every other CPU.

#include "calculator/Extended80.h"
#include "calculator/WideInteger.h"
#include "tests/calculator/Hex20.h"
#include "tests/calculator/OperationDigest.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace {

using RowPrinting::PrintTo;

// Faults are dropped along with the local flags. The one quotient taken here, -5 / 2, is exact.
Extended80 Quotient(Extended80 dividend, Extended80 divisor)
{
    FloatFlags flags;
    return Divide(dividend, divisor, flags);
}

struct HexCase {
    const char* name;
    Extended80 value;
    const char* hex;
};

// The first four digits hold the sign and the biased exponent, the other sixteen the significand
// with its explicit integer bit. Minus two and a half is 1.25 * 2^1: exponent 4000 with the sign
// added gives c000, and 1.25 * 2^63 gives a000000000000000.
const HexCase kHexCases[] = {
    {"One", Int(1), "3fff8000000000000000"},
    {"MinusTwoAndAHalf", Quotient(Int(-5), Int(2)), "c000a000000000000000"},
    {"NegativeZero", Extended80().Negated(), "80000000000000000000"},
    {"LargestFinite", Extended80::Largest(), "7ffeffffffffffffffff"},
    {"SmallestDenormal", Extended80::FromBits(0, 1), "00000000000000000001"},
    {"Infinity", Extended80::Infinity(), "7fff8000000000000000"},
};

class Hex20Form : public ::testing::TestWithParam<HexCase> {};

TEST_P(Hex20Form, WritesAndReadsTheBits)
{
    const HexCase& c = GetParam();
    EXPECT_EQ(c.value.ToHex20(), c.hex);
    const std::optional<Extended80> read = Extended80::FromHex20(c.hex);
    // Ends the test here, since reading an empty optional below would be undefined.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, Hex20Form, ::testing::ValuesIn(kHexCases), RowName());

TEST(Hex20Form, RefusesAnythingButTwentyLowercaseHexDigits)
{
    // In turn: uppercase digits, 19 digits, 21 digits, nothing, a letter beyond f, and a leading
    // space before 20 good digits.
    for (const char* text : {"3FFF8000000000000000", "3fff800000000000000", "3fff80000000000000000", "",
                             "3fff800000000000000g", " 3fff8000000000000000"}) {
        EXPECT_FALSE(Extended80::FromHex20(text).has_value()) << '"' << text << '"';
    }
}

// The tests compare the whole flag mask, so a row with kNoFault also fails on a stray flag.
// Rounding by itself counts as no fault: OneThird is inexact and still expects kNoFault.
constexpr std::uint8_t kNoFault = 0;
constexpr std::uint8_t kInvalid = FloatFlags::kInvalid;
constexpr std::uint8_t kZeroDivide = FloatFlags::kZeroDivide;
constexpr std::uint8_t kOverflow = FloatFlags::kOverflow;

enum class Operation { Add, Subtract, Multiply, Divide };

// The operands are taken in the order a, b, which matters to Subtract (a - b) and Divide (a / b),
// and to the rows where both operands are NaNs or one is an unsupported encoding.
struct BinaryCase {
    const char* name;
    Operation operation;
    const char* a;
    const char* b;
    const char* result;
    std::uint8_t flags;
};

// The tie rows turn on the spacing of the 64-bit significand. Next to 1 it is 2^-63, so adding
// 2^-64 (3fbf8000000000000000) is a tie: 1 has an even significand and stays, while 1 + 2^-63 is
// odd and goes up to ...0002. Below 1 the spacing halves, so there the tie is at 2^-65.
// SumOverflows adds half a unit to the largest value, whose significand is odd, and so reaches
// infinity; one unit lower the significand is even and the sum stays.
const BinaryCase kBinaryCases[] = {
    {"SumTieStaysEven", Operation::Add, "3fff8000000000000000", "3fbf8000000000000000", "3fff8000000000000000", kNoFault},
    {"SumTieRoundsUpToEven", Operation::Add, "3fff8000000000000001", "3fbf8000000000000000", "3fff8000000000000002", kNoFault},
    {"SumAboveTieRoundsUp", Operation::Add, "3fff8000000000000000", "3fbf8000000000000001", "3fff8000000000000001", kNoFault},
    {"CarryIntoNextBinade", Operation::Add, "3fffffffffffffffffff", "3fc08000000000000000", "40008000000000000000", kNoFault},
    {"DifferenceTieBelowOne", Operation::Subtract, "3fff8000000000000000", "3fbe8000000000000000", "3fff8000000000000000", kNoFault},
    {"ExactCancellationIsPositiveZero", Operation::Subtract, "bfffc000000000000000", "bfffc000000000000000", "00000000000000000000", kNoFault},
    {"NegativeZerosAddToNegativeZero", Operation::Add, "80000000000000000000", "80000000000000000000", "80000000000000000000", kNoFault},
    {"ZerosOfBothSignsAddToPositiveZero", Operation::Add, "80000000000000000000", "00000000000000000000", "00000000000000000000", kNoFault},
    {"DenormalsAdd", Operation::Add, "00000000000000000003", "80000000000000000001", "00000000000000000002", kNoFault},
    {"DenormalsCarryIntoNormal", Operation::Add, "00007fffffffffffffff", "00000000000000000001", "00018000000000000000", kNoFault},
    {"PseudoDenormalIsReadAsNormal", Operation::Add, "00008000000000000000", "00000000000000000000", "00018000000000000000", kNoFault},
    {"SumOverflows", Operation::Add, "7ffeffffffffffffffff", "7fbe8000000000000000", "7fff8000000000000000", kOverflow},
    {"SumBelowOverflowTieStays", Operation::Add, "7ffefffffffffffffffe", "7fbe8000000000000000", "7ffefffffffffffffffe", kNoFault},
    {"ProductTieStaysEven", Operation::Multiply, "3fff8000000080000000", "3fff8000000080000000", "3fff8000000100000000", kNoFault},
    {"ProductTieRoundsUp", Operation::Multiply, "3fff8000000080000000", "3fff8000000180000000", "3fff8000000200000002", kNoFault},
    {"ProductOfDenormalAndLarge", Operation::Multiply, "00000000000000000001", "7ffe8000000000000000", "3fc18000000000000000", kNoFault},
    {"ProductRoundsUpToSmallestNormal", Operation::Multiply, "00018000000000000000", "3ffeffffffffffffffff", "00018000000000000000", kNoFault},
    {"ProductHalfOfSmallestDenormalIsZero", Operation::Multiply, "00000000000000000001", "3ffe8000000000000000", "00000000000000000000", kNoFault},
    {"ProductOneAndAHalfDenormalsRoundToTwo", Operation::Multiply, "00000000000000000003", "3ffe8000000000000000", "00000000000000000002", kNoFault},
    {"ProductOverflows", Operation::Multiply, "7ffe8000000000000000", "40008000000000000000", "7fff8000000000000000", kOverflow},
    {"NegativeTimesZeroIsNegativeZero", Operation::Multiply, "bfff8000000000000000", "00000000000000000000", "80000000000000000000", kNoFault},
    {"InfinityTimesZeroIsInvalid", Operation::Multiply, "7fff8000000000000000", "00000000000000000000", "ffffc000000000000000", kInvalid},
    {"OneThird", Operation::Divide, "3fff8000000000000000", "4000c000000000000000", "3ffdaaaaaaaaaaaaaaab", kNoFault},
    {"TwoThirds", Operation::Divide, "40008000000000000000", "4000c000000000000000", "3ffeaaaaaaaaaaaaaaab", kNoFault},
    {"QuotientDenormal", Operation::Divide, "00018000000000000000", "4001a000000000000000", "0000199999999999999a", kNoFault},
    {"QuotientOverflows", Operation::Divide, "7ffe8000000000000000", "3ffe8000000000000000", "7fff8000000000000000", kOverflow},
    {"NegativeByPositiveZeroDividesByZero", Operation::Divide, "bfff8000000000000000", "00000000000000000000", "ffff8000000000000000", kZeroDivide},
    {"DenormalByZeroDividesByZero", Operation::Divide, "00000000000000000001", "00000000000000000000", "7fff8000000000000000", kZeroDivide},
    {"InfinityByInfinityIsInvalid", Operation::Divide, "7fff8000000000000000", "ffff8000000000000000", "ffffc000000000000000", kInvalid},
    {"ZeroByInfinityIsZero", Operation::Divide, "80000000000000000000", "7fff8000000000000000", "80000000000000000000", kNoFault},
    {"UnnormalIsInvalid", Operation::Add, "3fff4000000000000000", "3fff8000000000000000", "ffffc000000000000000", kInvalid},
    {"PseudoInfinityIsInvalid", Operation::Multiply, "7fff0000000000000000", "3fff8000000000000000", "ffffc000000000000000", kInvalid},
    {"UnnormalBeatsNaN", Operation::Add, "3fff4000000000000000", "7fffc000000000000001", "ffffc000000000000000", kInvalid},
    {"SignallingNaNIsQuietedAndInvalid", Operation::Add, "7fff8000000000000001", "3fff8000000000000000", "7fffc000000000000001", kInvalid},
    {"QuietNaNPassesThrough", Operation::Divide, "3fff8000000000000000", "ffffc000000000000123", "ffffc000000000000123", kNoFault},
    {"QuietNaNBeatsLargerSignallingNaN", Operation::Multiply, "7fffc000000000000001", "7fffbfffffffffffffff", "7fffc000000000000001", kInvalid},
    {"LargerSignificandOfTwoQuietNaNs", Operation::Subtract, "ffffc000000000000001", "7fffc000000000000002", "7fffc000000000000002", kNoFault},
    {"PositiveOfEqualNaNs", Operation::Add, "ffffc000000000000005", "7fffc000000000000005", "7fffc000000000000005", kNoFault},
    {"SubtractKeepsTheSignOfANaN", Operation::Subtract, "3fff8000000000000000", "ffffc000000000000000", "ffffc000000000000000", kNoFault},
};

// Results below the normal range round in units of the smallest denormal: 3 units times 0.5 are
// 1.5 and give 2, while 1 unit times 0.5 is a tie that goes to 0. In QuotientDenormal the smallest
// normal divided by 5 is 2^63 / 5 units, which rounds up to 199999999999999a.
class Extended80Arithmetic : public ::testing::TestWithParam<BinaryCase> {};

// For operands that are not numbers the table fixes an order of precedence. An unsupported
// encoding gives the default NaN ffffc000000000000000 and the invalid flag, even against a NaN. A
// quiet NaN wins over a signalling one, though the flag is still raised. Of two quiet NaNs the
// larger significand wins, and of equal ones the positive.
TEST_P(Extended80Arithmetic, GivesTheX87sBitsAndFlags)
{
    const BinaryCase& c = GetParam();
    const Extended80 a = FromHex20(c.a);
    const Extended80 b = FromHex20(c.b);
    // Fresh for each row, because the operations add to the flags and do not clear them.
    FloatFlags flags;
    Extended80 result;
    switch (c.operation) {
    case Operation::Add: result = Add(a, b, flags); break;
    case Operation::Subtract: result = Subtract(a, b, flags); break;
    case Operation::Multiply: result = Multiply(a, b, flags); break;
    case Operation::Divide: result = Divide(a, b, flags); break;
    }
    // Comparing the digits also checks the sign of a zero and the fraction of a NaN, which a
    // numeric comparison would not tell apart.
    EXPECT_EQ(result.ToHex20(), c.result);
    EXPECT_EQ(flags.bits, c.flags);
}

INSTANTIATE_TEST_SUITE_P(Table, Extended80Arithmetic, ::testing::ValuesIn(kBinaryCases), RowName());

// The exact sum in the middle raises nothing and must not clear the zero-divide flag set before
// it; the overflow is then added to that flag. The results themselves are of no interest here.
TEST(Extended80Arithmetic, FlagsAccumulateAcrossOperations)
{
    FloatFlags flags;
    Divide(Int(1), Extended80(), flags);
    Add(Int(1), Int(2), flags);
    Multiply(Extended80::Largest(), Int(2), flags);
    EXPECT_EQ(flags.bits, kZeroDivide | kOverflow);
}

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    Ordering ordering;
    std::uint8_t flags;
};

// Rows where comparing raw bits would mislead: the two zeros differ in bits but are equal; -2
// (c000...) is below -1 (bfff...) although its bits are larger; and an exponent of 0 with the
// integer bit set counts as exponent 1, so the pseudo-denormal equals the smallest normal.
const CompareCase kCompareCases[] = {
    {"ZerosOfBothSignsAreEqual", "80000000000000000000", "00000000000000000000", Ordering::Equal, kNoFault},
    {"NegativeBelowPositive", "bfff8000000000000000", "3fff8000000000000000", Ordering::Less, kNoFault},
    {"NegativeOrderTurnsRound", "c0008000000000000000", "bfff8000000000000000", Ordering::Less, kNoFault},
    {"DenormalBelowSmallestNormal", "00007fffffffffffffff", "00018000000000000000", Ordering::Less, kNoFault},
    {"PseudoDenormalEqualsNormal", "00008000000000000000", "00018000000000000000", Ordering::Equal, kNoFault},
    {"InfinityAboveLargest", "7fff8000000000000000", "7ffeffffffffffffffff", Ordering::Greater, kNoFault},
    {"QuietNaNUnordered", "7fffc000000000000000", "3fff8000000000000000", Ordering::Unordered, kNoFault},
    {"SignallingNaNUnorderedAndInvalid", "3fff8000000000000000", "ffff8000000000000001", Ordering::Unordered, kInvalid},
    {"UnnormalUnorderedAndInvalid", "3fff4000000000000000", "3fff4000000000000000", Ordering::Unordered, kInvalid},
};

// Being unordered is no fault in itself: a quiet NaN raises no flag, while a signalling NaN or an
// unnormal raises the invalid one. The unnormal row has the same bits on both sides, so a shortcut
// that calls identical bits equal would fail it.
class Extended80Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Extended80Compare, OrdersAsTheX87)
{
    const CompareCase& c = GetParam();
    FloatFlags flags;
    EXPECT_EQ(Compare(FromHex20(c.a), FromHex20(c.b), flags), c.ordering);
    EXPECT_EQ(flags.bits, c.flags);
}

INSTANTIATE_TEST_SUITE_P(Table, Extended80Compare, ::testing::ValuesIn(kCompareCases), RowName());

struct ToSingleCase {
    const char* name;
    const char* value;
    // The bits of the float, not its value: NaNs never compare equal, and 0 and -0 do.
    std::uint32_t single;
    std::uint8_t flags;
};

// A single keeps 24 of the 64 significand bits. From 2^24 on its spacing is 2, so 2^24 + 1 is a
// tie that goes down to the even 2^24, and 2^24 + 3 one that goes up to 2^24 + 4. The midpoint
// above the largest single already becomes infinity; one bit less stays finite.
const ToSingleCase kToSingleCases[] = {
    {"TieStaysEven", "40178000008000000000", 0x4b800000, kNoFault},
    {"TieRoundsUpToEven", "40178000018000000000", 0x4b800002, kNoFault},
    {"JustBelowOverflowGivesLargest", "407effffff7fffffffff", 0x7f7fffff, kNoFault},
    {"MidpointOverflows", "407effffff8000000000", 0x7f800000, kOverflow},
    {"DenormalTieStaysEven", "3f698000000000000000", 0x00000000, kNoFault},
    {"DenormalTieRoundsUp", "3f6ac000000000000000", 0x00000002, kNoFault},
    {"DenormalRoundsUpToSmallestNormal", "3f80ffffff0000000000", 0x00800000, kNoFault},
    {"FarBelowIsNegativeZero", "bc008000000000000000", 0x80000000, kNoFault},
    {"NaNKeepsTheTopOfItsFraction", "ffffc00001ffffffffff", 0xffc00001, kNoFault},
    {"SignallingNaNIsInvalid", "7fff8000010000000000", 0x7fc00001, kInvalid},
    {"UnnormalIsInvalid", "40004000000000000000", 0xffc00000, kInvalid},
};

// The smallest single denormal is 2^-149. Half of it, 2^-150, is a tie that goes to 0, and one and
// a half of it goes to 2 units. A value rounded up out of the denormals becomes the smallest
// normal single.
class Extended80ToSingle : public ::testing::TestWithParam<ToSingleCase> {};

// The fraction of a NaN is cut, not rounded: in NaNKeepsTheTopOfItsFraction the ones below bit 40
// are dropped without a carry. A signalling NaN gets its quiet bit set as well.
TEST_P(Extended80ToSingle, RoundsAsAStoreToSingle)
{
    const ToSingleCase& c = GetParam();
    FloatFlags flags;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ToSingle(FromHex20(c.value), flags)), c.single);
    EXPECT_EQ(flags.bits, c.flags);
}

INSTANTIATE_TEST_SUITE_P(Table, Extended80ToSingle, ::testing::ValuesIn(kToSingleCases), RowName());

struct FromSingleCase {
    const char* name;
    std::uint32_t single;
    const char* value;
    std::uint8_t flags;
};

// The extended exponent range is so much wider that single denormals become normal values: 2^-149
// has the biased exponent 3fff - 95 hex = 3f6a. No finite value needs rounding, so only the
// signalling NaN raises a flag.
const FromSingleCase kFromSingleCases[] = {
    {"SmallestDenormalIsNormal", 0x00000001, "3f6a8000000000000000", kNoFault},
    {"LargestNegativeDenormal", 0x807fffff, "bf80fffffe0000000000", kNoFault},
    {"LargestSingle", 0x7f7fffff, "407effffff0000000000", kNoFault},
    {"NegativeInfinity", 0xff800000, "ffff8000000000000000", kNoFault},
    {"SignallingNaNIsQuietedAndInvalid", 0x7f800001, "7fffc000010000000000", kInvalid},
    {"QuietNaNKeepsItsFraction", 0xffc00001, "ffffc000010000000000", kNoFault},
    {"NearestToOneTenth", 0x3dcccccd, "3ffbcccccd0000000000", kNoFault},
};

class Extended80FromSingle : public ::testing::TestWithParam<FromSingleCase> {};

// NearestToOneTenth must keep the error of the single: its 24 bits are followed by zeros, not by
// further digits of 0.1.
TEST_P(Extended80FromSingle, WidensExactly)
{
    const FromSingleCase& c = GetParam();
    FloatFlags flags;
    EXPECT_EQ(Extended80::FromSingle(std::bit_cast<float>(c.single), flags).ToHex20(), c.value);
    EXPECT_EQ(flags.bits, c.flags);
}

INSTANTIATE_TEST_SUITE_P(Table, Extended80FromSingle, ::testing::ValuesIn(kFromSingleCases), RowName());

TEST(Extended80Integers, AreExact)
{
    EXPECT_EQ(Extended80::FromInteger(0).ToHex20(), "00000000000000000000");
    EXPECT_EQ(Extended80::FromInteger(-1).ToHex20(), "bfff8000000000000000");
    // The magnitude 2^63 does not fit a signed 64-bit integer, so a plain negation before
    // converting would overflow.
    EXPECT_EQ(Extended80::FromInteger(INT64_MIN).ToHex20(), "c03e8000000000000000");
    // All 64 bits are set, which just fills the significand; no rounding takes place.
    EXPECT_EQ(Extended80::FromUnsigned(UINT64_MAX).ToHex20(), "403effffffffffffffff");
    EXPECT_EQ(Extended80::FromUnsigned(10).ToHex20(), "4002a000000000000000");
}

// The same random operations as the x87 test gives to the x87, here on any
// CPU: the software arithmetic must hash to the x87's digest.
TEST(Extended80Digest, IsTheX87s)
{
    // The stored digest holds for this seed and number of rounds only; changing either calls for a
    // new digest from an x87. A mismatch shows that some operation differs, not which one; the
    // tables above are the place to narrow it down.
    EXPECT_EQ(OperationDigest<SoftwareUnit>(kDigestSeed, kDigestRounds), kX87OperationDigest);
}

// The portable 128-bit helpers against the compiler's 128-bit integers.
#if defined(__SIZEOF_INT128__)
TEST(WideInteger, PortableFormsAgreeWithTheCompilers)
{
    // A fixed seed, so a failure comes back with the same operands on every run.
    std::mt19937_64 random(99);
    for (int i = 0; i < 200000; ++i) {
        // Shifting by 0 to 63 bits varies the size of the operands. Unshifted, nearly all would be
        // close to 64 bits long and small products would hardly occur.
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        const wide::Wide portable = wide::MultiplyPortable(a, b);
        const wide::Wide native = wide::Multiply(a, b);
        ASSERT_EQ(portable.high, native.high) << a << " * " << b;
        ASSERT_EQ(portable.low, native.low) << a << " * " << b;

        // With its top bit set the divisor is at least 2^63, so the subtraction of up to 4 below
        // cannot wrap.
        const std::uint64_t divisor = random() | (std::uint64_t{1} << 63);
        // The high half must stay below the divisor, or the quotient would not fit 64 bits. About
        // one time in three it is taken within 4 of the divisor, where the quotient comes close to
        // 2^64 and estimates of its digits are most strained.
        const std::uint64_t high = random() % 3 == 0 ? divisor - 1 - random() % 4 : random() % divisor;
        // One time in four the low half is all ones, the largest it can be, to favour carries and
        // borrows.
        const std::uint64_t low = random() % 4 == 0 ? ~std::uint64_t{0} : random();
        std::uint64_t portableRemainder = 0;
        std::uint64_t nativeRemainder = 0;
        ASSERT_EQ(wide::DividePortable(high, low, divisor, portableRemainder),
                  wide::Divide(high, low, divisor, nativeRemainder))
            << high << ":" << low << " / " << divisor;
        // Checked apart from the quotient; both remainders were written by the calls in the
        // assertion above, which must therefore come first.
        ASSERT_EQ(portableRemainder, nativeRemainder);
    }
}
#endif

}  // namespace
