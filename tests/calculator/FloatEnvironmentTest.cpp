// The checked operations and their faults, the store to single precision
// with its overflow boundary, and the environment after a failure.

#include "calculator/FloatEnvironment.h"
#include "tests/calculator/Hex20.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

namespace {

using RowPrinting::PrintTo;

// The constants stand above kCheckedCases because objects in one source file are initialised in
// order of definition, and the table copies them. A default Extended80 is positive zero.
const Extended80 kZero;
const Extended80 kInfinity = Extended80::Infinity();
const Extended80 kLargest = Extended80::Largest();
const Extended80 k3E38 = FromHex20("407ee1b1e5f90f944d6e");
// Its square, 1E8000, is far above the largest extended, about 1.19E4932.
const Extended80 k1E4000 = FromHex20("73e6d1ba8323fe558c61");
// Its square, 1E-8000, is far below the smallest denormal, so the product is zero and no fault is
// expected.
const Extended80 k1EMinus4000 = FromHex20("0c179c3d73864f3805c0");
const Extended80 k1EMinus4940 = FromHex20("00000000000663278e62");  // a denormal
// Divided by 4 it gives 2^-16384: the exponent field stays 0 and the significand moves two bits
// right, from 8000... to 2000....
const Extended80 kSmallestNormal = FromHex20("00018000000000000000");  // 2^-16382

enum class Operation { Add, Subtract, Multiply, Divide };

// A row sets exactly one of resultHex and failure; the test uses failure to decide whether a throw
// is right.
struct CheckedCase {
    const char* name;
    Operation operation;
    Extended80 a;
    Extended80 b;
    const char* resultHex;  // nullptr when the operation fails
    const char* failure;    // the message, or nullptr
};

// Zero by zero is invalid, not a division by zero, and infinity by zero is no fault at all.
// Results too small for the range come back as a denormal or zero without an exception.
const CheckedCase kCheckedCases[] = {
    {"DivisionRoundedOnce", Operation::Divide, Int(1), Int(3), "3ffdaaaaaaaaaaaaaaab", nullptr},
    {"NonZeroByZero", Operation::Divide, Int(5), kZero, nullptr, "Floating point division by zero"},
    {"NonZeroByNegativeZero", Operation::Divide, Int(-5), kZero.Negated(), nullptr, "Floating point division by zero"},
    {"ZeroByZero", Operation::Divide, kZero, kZero, nullptr, "Invalid floating point operation"},
    {"NegativeZeroByZero", Operation::Divide, kZero.Negated(), kZero, nullptr, "Invalid floating point operation"},
    {"QuotientBeyondRange", Operation::Divide, k3E38, k1EMinus4940, nullptr, "Floating point overflow"},
    {"ProductBeyondRange", Operation::Multiply, k1E4000, k1E4000, nullptr, "Floating point overflow"},
    {"SumBeyondRange", Operation::Add, kLargest, kLargest, nullptr, "Floating point overflow"},
    {"DifferenceBeyondRange", Operation::Subtract, kLargest, kLargest.Negated(), nullptr, "Floating point overflow"},
    {"ProductBelowRangeIsZero", Operation::Multiply, k1EMinus4000, k1EMinus4000, "00000000000000000000", nullptr},
    {"QuotientBelowNormalIsDenormal", Operation::Divide, kSmallestNormal, Int(4), "00002000000000000000", nullptr},
    {"LargestTimesOneStays", Operation::Multiply, kLargest, Int(1), "7ffeffffffffffffffff", nullptr},
    {"InfinityMinusInfinity", Operation::Subtract, kInfinity, kInfinity, nullptr, "Invalid floating point operation"},
    {"InfinityByZeroIsNoFault", Operation::Divide, kInfinity, kZero, "7fff8000000000000000", nullptr},
};

// Hands the plain operation to Checked, which runs it and throws if it faulted.
Extended80 Apply(const CheckedCase& c)
{
    switch (c.operation) {
    case Operation::Add: return Checked(Add, c.a, c.b);
    case Operation::Subtract: return Checked(Subtract, c.a, c.b);
    case Operation::Multiply: return Checked(Multiply, c.a, c.b);
    case Operation::Divide: return Checked(Divide, c.a, c.b);
    }
    return Extended80();
}

class CheckedOperations : public ::testing::TestWithParam<CheckedCase> {};

TEST_P(CheckedOperations, FaultExactlyWhenTheProcessorWould)
{
    const CheckedCase& c = GetParam();
    // Both ways out are checked: a return fails a row that names a failure, and a throw fails a
    // row that does not.
    try {
        const Extended80 result = Apply(c);
        EXPECT_EQ(c.failure, nullptr) << "no failure, result " << Hex20(result);
        if (c.resultHex) {
            EXPECT_EQ(Hex20(result), c.resultHex);
        }
    } catch (const EMathError& error) {
        // ASSERT leaves the test here, because the next line would otherwise compare the message
        // with a null pointer.
        ASSERT_NE(c.failure, nullptr) << error.Message();
        EXPECT_EQ(error.Message(), c.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedOperations, ::testing::ValuesIn(kCheckedCases), RowName());

// The table catches the base class EMathError and compares messages, so it cannot tell which class
// was thrown; this test does.
TEST(CheckedOperations, FaultsAreTheirOwnClasses)
{
    EXPECT_THROW(Checked(Divide, Int(1), kZero), EZeroDivide);
    EXPECT_THROW(Checked(Divide, kZero, kZero), EInvalidOp);
    EXPECT_THROW(Checked(Multiply, kLargest, Int(2)), EOverflow);
}

#if defined(__x86_64__) || defined(__i386__)
// The x87 unit's own state, which the program keeps as the platform would.

// 53-bit significand, rounding toward +infinity, every fault masked.
constexpr std::uint16_t kForeignWord = 0x0B3F;

// The control word is state the compiler does not track, so volatile keeps the instruction from
// being dropped. The word stays loaded after the return, and the caller has to put the engine's
// back.
void LoadWord(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word) : "memory");
}

TEST(CheckedOperations, AFaultResetsTheEnvironmentBeforeItIsThrown)
{
    LoadWord(kForeignWord);
    std::uint16_t afterFault = 0;
    try {
        Checked(Divide, Int(5), kZero);
    } catch (const EZeroDivide&) {
        // Read inside the handler, before the reset below, so it shows the word as the throw left
        // it.
        afterFault = CurrentControlWord();
    }
    // Restored before the expectation, so the foreign word cannot reach later tests even when this
    // one fails.
    ResetFloatEnvironment();
    EXPECT_EQ(afterFault & kEffectiveFields, kEngineControlWord & kEffectiveFields);
}

TEST(FloatEnvironment, InitAndResetLoadTheEngineWord)
{
    for (const auto& setUp : {std::function<void()>(InitFloatEnvironment), std::function<void()>(ResetFloatEnvironment)}) {
        // Loaded again on each pass; otherwise the second function would start from the word the
        // first one set and pass without doing anything.
        LoadWord(kForeignWord);
        setUp();
        EXPECT_EQ(CurrentControlWord() & kEffectiveFields, kEngineControlWord & kEffectiveFields);
        // 1 / 3 with a 64-bit significand, rounded to nearest.
        volatile long double one = 1.0L;
        // The volatile operand forces the division to run on the unit under the word just loaded,
        // where a constant folded by the compiler would prove nothing about it.
        const long double third = one / 3.0L;
        // A long double takes 12 or 16 bytes in memory, of which the first ten carry the value:
        // eight of significand, then two of sign and exponent.
        unsigned char bytes[sizeof third];
        std::memcpy(bytes, &third, sizeof third);
        Extended80 bits;
        std::memcpy(&bits.significand, bytes, sizeof bits.significand);
        std::memcpy(&bits.signAndExponent, bytes + sizeof bits.significand, sizeof bits.signAndExponent);
        EXPECT_EQ(Hex20(bits), "3ffdaaaaaaaaaaaaaaab");
    }
}
#endif

struct SingleCase {
    const char* name;
    const char* valueHex;
    // False means that RoundToSingle returns no value; singleBits is then not looked at.
    bool stored;
    std::uint32_t singleBits;
};

// 16777217 lies halfway between 16777216 and 16777218 and goes to the even significand. The
// overflow boundary is the midpoint between the largest single and 2^128: the midpoint itself
// overflows, and the next extended below it still gives 7f7fffff.
const SingleCase kSingleCases[] = {
    {"OneTenthRoundsToNearest", "3ffbcccccccccccccccd", true, 0x3dcccccd},
    {"TieRoundsToEven", "40178000008000000000", true, 0x4b800000},  // 16777217
    {"JustBelowOverflowGivesLargest", "407effffff7fffffffff", true, 0x7f7fffff},
    {"MidpointToInfinityOverflows", "407effffff8000000000", false, 0},
    {"NegativeMidpointOverflows", "c07effffff8000000000", false, 0},
    {"FortyDigitsOverflow", "4080bc143fa4e250eb31", false, 0},  // 1E39
    {"BelowSingleRangeIsDenormal", "3f69b6b00d69bb55c8d1", true, 0x00000001},  // 1E-45
    {"FarBelowSingleRangeIsZero", "3f669226712162ab070d", true, 0x00000000},  // 1E-46
    {"NegativeZeroStaysNegative", "80000000000000000000", true, 0x80000000},
};

class RoundToSingleCases : public ::testing::TestWithParam<SingleCase> {};

TEST_P(RoundToSingleCases, StoresOrOverflows)
{
    const SingleCase& c = GetParam();
    const std::optional<float> single = RoundToSingle(FromHex20(c.valueHex));
    ASSERT_EQ(single.has_value(), c.stored);
    if (single) {
        // Comparing bits tells -0 from +0, which a comparison of floats would treat as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*single), c.singleBits);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RoundToSingleCases, ::testing::ValuesIn(kSingleCases), RowName());

}  // namespace
