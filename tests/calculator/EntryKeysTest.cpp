// Number entry through the engine: digits, the point and how they append.

#include "calculator/Calculator.h"
#include "calculator/KeySequence.h"
#include "tests/calculator/RecordingView.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using RowPrinting::PrintTo;

struct EntryCase {
    const char* name;
    const char* keys;     // one character per key: digits, "." and "C"
    const char* display;  // as shown under the separator "."
    int pointEntered;
};

// The C rows check that clearing drops the point along with the digits: in "1.5C.2" the second
// point is accepted again and follows a fresh 0, giving 0.2. The forty-digit row would fail if the
// entry passed through a numeric type on its way to the display.
const EntryCase kEntryCases[] = {
    {"StartShowsZero", "", "0", 0},
    {"DigitReplacesZero", "7", "7", 0},
    {"ZerosAppendAfterOtherDigits", "700", "700", 0},
    {"ZeroOnZeroStaysZero", "0", "0", 0},
    {"LeadingZerosNeverBuildUp", "005", "5", 0},
    {"PointAfterZero", ".", "0.", 1},
    {"ZeroAfterPointAppends", ".0", "0.0", 1},
    {"DigitsAfterPointAppend", ".05", "0.05", 1},
    {"SecondPointIgnored", "1..5", "1.5", 1},
    {"ClearAllowsPointAgain", "1.5C.2", "0.2", 1},
    {"ClearResetsDisplayAndPoint", "12.5C", "0", 0},
    {"FortyDigitsKeptWhole", "1000000000000000000000000000000000000000",
     "1000000000000000000000000000000000000000", 0},
};

// Every row under the separators of the usual locales and an unusual one: the
// point key types the separator in force.
const char kSeparators[] = {'.', ',', '\''};

// Each of the 12 rows runs under each of the 3 separators, 36 tests in all.
class EntryKeys : public ::testing::TestWithParam<std::tuple<EntryCase, char>> {};

TEST_P(EntryKeys, BuildTheDisplay)
{
    const auto& [c, separator] = GetParam();
    RecordingView view;
    Calculator calculator(view);
    calculator.SetDecimalSeparator(separator);
    EXPECT_EQ(DeliverKeys(calculator, c.keys), "-");

    std::string display = c.display;
    // The table is written with points; under ',' the expected "0.05" becomes "0,05".
    std::replace(display.begin(), display.end(), '.', separator);
    EXPECT_EQ(calculator.Display(), display);
    EXPECT_EQ(view.display, display) << "the view must show what the engine holds";
    EXPECT_EQ(calculator.PointEntered(), c.pointEntered);
    // Entry alone must leave the operator state as it started, even after a C.
    EXPECT_EQ(calculator.PendingOp(), PendingOperation::None);
    EXPECT_TRUE(calculator.OperatorKeysEnabled());
    EXPECT_EQ(calculator.FirstOperand(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, EntryKeys, ::testing::Combine(::testing::ValuesIn(kEntryCases), ::testing::ValuesIn(kSeparators)),
                         [](const ::testing::TestParamInfo<std::tuple<EntryCase, char>>& row) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the separator is spelled out: SecondPointIgnored,
                             // SecondPointIgnored_Comma, SecondPointIgnored_Apostrophe.
                             const char separator = std::get<1>(row.param);
                             return std::string(std::get<0>(row.param).name) +
                                    (separator == '.' ? "" : separator == ',' ? "_Comma" : "_Apostrophe");
                         });

TEST(EntryKeysLong, TenThousandDigitsAreNotCut)
{
    RecordingView view;
    Calculator calculator(view);
    calculator.Press(Key::Digit9);
    // Starts at 1 because the 9 is already in: 1 + 9,999 digits. Only the lengths are compared.
    for (int i = 1; i < 10000; ++i)
        calculator.Press(Key::Digit3);
    EXPECT_EQ(calculator.Display().size(), 10000u);
    EXPECT_EQ(view.display.size(), 10000u);
}

}  // namespace
