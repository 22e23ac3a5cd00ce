// The 20-hex-digit form of extended values: the field order, the explicit
// leading bit and what is refused.

#include "calculator/Extended80.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using RowPrinting::PrintTo;

struct HexCase {
    const char* name;
    long double value;
    const char* hex;
};

const HexCase kHexCases[] = {
    {"One", 1.0L, "3fff8000000000000000"},
    {"MinusTwoAndAHalf", -2.5L, "c000a000000000000000"},
    {"NegativeZero", -0.0L, "80000000000000000000"},
    {"LargestFinite", std::numeric_limits<long double>::max(), "7ffeffffffffffffffff"},
    {"SmallestDenormal", std::numeric_limits<long double>::denorm_min(), "00000000000000000001"},
    {"Infinity", std::numeric_limits<long double>::infinity(), "7fff8000000000000000"},
};

class Hex20Form : public ::testing::TestWithParam<HexCase> {};

TEST_P(Hex20Form, WritesAndReadsTheBits)
{
    const HexCase& c = GetParam();
    EXPECT_EQ(ExtendedBits::Of(c.value).ToHex20(), c.hex);
    const std::optional<ExtendedBits> read = ExtendedBits::FromHex20(c.hex);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, ExtendedBits::Of(c.value));
    EXPECT_EQ(read->Value(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, Hex20Form, ::testing::ValuesIn(kHexCases), RowName());

TEST(Hex20Form, RefusesAnythingButTwentyLowercaseHexDigits)
{
    for (const char* text : {"3FFF8000000000000000", "3fff800000000000000", "3fff80000000000000000", "",
                             "3fff800000000000000g", " 3fff8000000000000000"}) {
        EXPECT_FALSE(ExtendedBits::FromHex20(text).has_value()) << '"' << text << '"';
    }
}

}  // namespace
