// The checked operations and their faults, the store to single precision
// with its overflow boundary, and the environment after a failure.

#include "calculator/FloatEnvironment.h"
#include "tests/calculator/Hex20.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>

namespace {

using RowPrinting::PrintTo;

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr long double kLargest = std::numeric_limits<long double>::max();
// 53-bit significand, rounding toward +infinity, every fault masked.
constexpr std::uint16_t kForeignWord = 0x0B3F;

void LoadWord(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word) : "memory");
}

enum class Operation { Add, Subtract, Multiply, Divide };

struct CheckedCase {
    const char* name;
    Operation operation;
    long double a;
    long double b;
    const char* resultHex;  // nullptr when the operation fails
    const char* failure;    // the message, or nullptr
};

const CheckedCase kCheckedCases[] = {
    {"DivisionRoundedOnce", Operation::Divide, 1.0L, 3.0L, "3ffdaaaaaaaaaaaaaaab", nullptr},
    {"NonZeroByZero", Operation::Divide, 5.0L, 0.0L, nullptr, "Floating point division by zero"},
    {"NonZeroByNegativeZero", Operation::Divide, -5.0L, -0.0L, nullptr, "Floating point division by zero"},
    {"ZeroByZero", Operation::Divide, 0.0L, 0.0L, nullptr, "Invalid floating point operation"},
    {"NegativeZeroByZero", Operation::Divide, -0.0L, 0.0L, nullptr, "Invalid floating point operation"},
    {"QuotientBeyondRange", Operation::Divide, 3e38L, 1e-4940L, nullptr, "Floating point overflow"},
    {"ProductBeyondRange", Operation::Multiply, 1e4000L, 1e4000L, nullptr, "Floating point overflow"},
    {"SumBeyondRange", Operation::Add, kLargest, kLargest, nullptr, "Floating point overflow"},
    {"DifferenceBeyondRange", Operation::Subtract, kLargest, -kLargest, nullptr, "Floating point overflow"},
    {"ProductBelowRangeIsZero", Operation::Multiply, 1e-4000L, 1e-4000L, "00000000000000000000", nullptr},
    {"QuotientBelowNormalIsDenormal", Operation::Divide, 0x1p-16382L, 4.0L, "00002000000000000000", nullptr},
    {"LargestTimesOneStays", Operation::Multiply, kLargest, 1.0L, "7ffeffffffffffffffff", nullptr},
    {"InfinityMinusInfinity", Operation::Subtract, kInfinity, kInfinity, nullptr, "Invalid floating point operation"},
    {"InfinityByZeroIsNoFault", Operation::Divide, kInfinity, 0.0L, "7fff8000000000000000", nullptr},
};

long double Apply(const CheckedCase& c)
{
    switch (c.operation) {
    case Operation::Add: return CheckedAdd(c.a, c.b);
    case Operation::Subtract: return CheckedSubtract(c.a, c.b);
    case Operation::Multiply: return CheckedMultiply(c.a, c.b);
    case Operation::Divide: return CheckedDivide(c.a, c.b);
    }
    return 0.0L;
}

class CheckedOperations : public ::testing::TestWithParam<CheckedCase> {};

TEST_P(CheckedOperations, FaultExactlyWhenTheProcessorWould)
{
    const CheckedCase& c = GetParam();
    try {
        const long double result = Apply(c);
        EXPECT_EQ(c.failure, nullptr) << "no failure, result " << Hex20(result);
        if (c.resultHex) {
            EXPECT_EQ(Hex20(result), c.resultHex);
        }
    } catch (const EMathError& error) {
        ASSERT_NE(c.failure, nullptr) << error.Message();
        EXPECT_EQ(error.Message(), c.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedOperations, ::testing::ValuesIn(kCheckedCases), RowName());

TEST(CheckedOperations, FaultsAreTheirOwnClasses)
{
    EXPECT_THROW(CheckedDivide(1.0L, 0.0L), EZeroDivide);
    EXPECT_THROW(CheckedDivide(0.0L, 0.0L), EInvalidOp);
    EXPECT_THROW(CheckedMultiply(kLargest, 2.0L), EOverflow);
}

TEST(CheckedOperations, AFaultResetsTheEnvironmentBeforeItIsThrown)
{
    LoadWord(kForeignWord);
    std::uint16_t afterFault = 0;
    try {
        CheckedDivide(5.0L, 0.0L);
    } catch (const EZeroDivide&) {
        afterFault = CurrentControlWord();
    }
    ResetFloatEnvironment();
    EXPECT_EQ(afterFault & kEffectiveFields, kEngineControlWord & kEffectiveFields);
}

TEST(FloatEnvironment, InitAndResetLoadTheEngineWord)
{
    for (const auto& setUp : {std::function<void()>(InitFloatEnvironment), std::function<void()>(ResetFloatEnvironment)}) {
        LoadWord(kForeignWord);
        setUp();
        EXPECT_EQ(CurrentControlWord() & kEffectiveFields, kEngineControlWord & kEffectiveFields);
        // 1 / 3 with a 64-bit significand, rounded to nearest.
        volatile long double one = 1.0L;
        EXPECT_EQ(Hex20(one / 3.0L), "3ffdaaaaaaaaaaaaaaab");
    }
}

struct SingleCase {
    const char* name;
    const char* valueHex;
    bool stored;
    std::uint32_t singleBits;
};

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
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*single), c.singleBits);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RoundToSingleCases, ::testing::ValuesIn(kSingleCases), RowName());

}  // namespace
