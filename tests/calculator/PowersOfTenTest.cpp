// The powers of ten that scaling uses, checked against exact integer
// arithmetic, and the limit past which scaling gives 0 or infinity.

#include "calculator/PowersOfTen.h"
#include "tests/calculator/ExactArithmetic.h"
#include "tests/calculator/Hex20.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace {

using RowPrinting::PrintTo;

// Entry k must hold 10^(k * step): with step 32, entry 3 is 10^96. Each entry is checked twice, by
// its bits against a computed nearest value and by a separate test that it is nearest.
void ExpectNearestPowers(std::span<const Extended80> table, int step)
{
    for (std::size_t k = 0; k < table.size(); ++k) {
        const int power = static_cast<int>(k) * step;
        EXPECT_EQ(Hex20(table[k]), Hex20(NearestPowerOfTen(power))) << "10^" << power;
        EXPECT_TRUE(IsNearestExtended(table[k], 1, power)) << "10^" << power;
    }
}

TEST(PowersOfTenTable, UnitsAreTheNearestExtendedValues)
{
    ExpectNearestPowers(kPowersOfTen, 1);
}

TEST(PowersOfTenTable, MultiplesOf32AreTheNearestExtendedValues)
{
    ExpectNearestPowers(kPowersOfTenBy32, 32);
}

TEST(PowersOfTenTable, MultiplesOf512AreTheNearestExtendedValues)
{
    ExpectNearestPowers(kPowersOfTenBy512, 512);
}

struct ScaleCase {
    const char* name;
    const char* valueHex;
    std::int64_t power;
    const char* expectedHex;
};

// Hex is four digits of sign and exponent, then sixteen of significand. The limits are inclusive:
// 7ffed72c... is about 10^4932, so power -5120 would give about 10^-188, well within range, yet
// zero is expected; at -5119 the result is computed, about 10^-187.
const ScaleCase kScaleCases[] = {
    {"PowerZeroLeavesTheValue", "3ffbcccccccccccccccd", 0, "3ffbcccccccccccccccd"},
    {"OneTenthIsOneDivision", "3fff8000000000000000", -1, "3ffbcccccccccccccccd"},
    {"NegativeLimitGivesZero", "7ffed72cb2a95c7ef6cd", -5120, "00000000000000000000"},
    {"PositiveLimitGivesInfinity", "3fff8000000000000000", 5120, "7fff8000000000000000"},
    {"JustInsideNegativeLimitIsComputed", "7ffed72cb2a95c7ef6cd", -5119, "3d91dec681f9f4c31f33"},
};

class ScaleByPowerOfTenCases : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleByPowerOfTenCases, GivesTheExpectedBits)
{
    const ScaleCase& c = GetParam();
    FloatFlags flags;
    // Comparing encodings instead of numbers also tells -0 from +0 and catches a difference in the
    // last bit.
    EXPECT_EQ(Hex20(ScaleByPowerOfTen(FromHex20(c.valueHex), c.power, flags)), c.expectedHex);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaleByPowerOfTenCases, ::testing::ValuesIn(kScaleCases), RowName());

}  // namespace
