// Key sequences through the engine: the operators, "=", "C" and their
// failures, each row checking the whole state afterwards and every message
// reported on the way.

#include "calculator/Calculator.h"
#include "calculator/Exception.h"
#include "calculator/FloatEnvironment.h"
#include "calculator/KeySequence.h"
#include "tests/calculator/RecordingView.h"

#include "tests/calculator/RowName.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

using RowPrinting::PrintTo;

// 1 and 39 zeros: beyond the single range.
const std::string kFortyDigits = "1" + std::string(39, '0');
// 1 and 4899 zeros times the first operand 3E38 is beyond the extended range.
const std::string kHugeOperand = "1" + std::string(4899, '0');
// 1 and 4932 zeros: 1 / 10^4932 is below the smallest normal extended value
// (about 3.36E-4932), a denormal.
const std::string kTinyOperand = "1" + std::string(4932, '0');
// 10^4933 is beyond the extended range: no text for it is a number.
const std::string kTooLongOperand = "1" + std::string(4933, '0');

struct KeyCase {
    const char* name;
    std::string keys;
    std::string display;
    const char* indicator;
    bool operatorKeysEnabled;
    int pointEntered;
    PendingOperation pending;
    std::uint32_t firstOperandBits;
    bool overflowOutstanding;
    std::string failures;
    char separator = '.';
};

constexpr auto None = PendingOperation::None;
constexpr auto Add = PendingOperation::Add;
constexpr auto Multiply = PendingOperation::Multiply;
constexpr auto Divide = PendingOperation::Divide;

const KeyCase kKeyCases[] = {
    // Operations and results.
    {"AddShowsSum", "2+3=", "5", "", true, 0, None, 0x40000000, false, "-"},
    {"OperatorKeyShowsZeroAndWaits", "2+", "0", "+", false, 0, Add, 0x40000000, false, "-"},
    {"DigitsAppendToResult", "2+3=7", "57", "", true, 0, None, 0x40000000, false, "-"},
    {"ResultIsNextFirstOperand", "2+3=7+1=", "58", "", true, 0, None, 0x42640000, false, "-"},
    {"SubtractIsFirstMinusDisplay", "2-5=", "-3", "", true, 0, None, 0x40000000, false, "-"},
    {"DigitsAppendToNegativeResult", "2-5=7", "-37", "", true, 0, None, 0x40000000, false, "-"},
    {"ZeroResultIsReplacedByDigit", "3-3=7", "7", "", true, 0, None, 0x40400000, false, "-"},
    {"SecondPointIgnoredAndFirstOperandSingle", "0.1+0.2=", "2.10000000149012", "", true, 1, None, 0x3dcccccd, false, "-"},
    {"SecondOperandKeepsExtendedPrecision", "1+.2=", "1.2", "", true, 1, None, 0x3f800000, false, "-"},
    {"SingleTenthTimesThree", ".1*3=", "0.300000004470348", "", true, 1, None, 0x3dcccccd, false, "-"},
    {"OneThird", "1/3=", "0.333333333333333", "", true, 0, None, 0x3f800000, false, "-"},
    {"OneThirdStoredAsSingleTimesThree", "1/3=*3=", "1.00000002980232", "", true, 0, None, 0x3eaaaaab, false, "-"},
    {"FirstOperandRoundedToSingle", "123456789*1000000=", "123456792000000", "", true, 0, None, 0x4ceb79a3, false, "-"},
    {"FirstOperandTieToEven", "16777217+0=", "16777216", "", true, 0, None, 0x4b800000, false, "-"},
    {"SingleRoundingShowsInScientificForm", "10000000000000000+0=", "1.00000002725642E16", "", true, 0, None, 0x5a0e1bca, false, "-"},
    {"SmallResultInScientificForm", "1/1000000=", "1E-6", "", true, 0, None, 0x3f800000, false, "-"},
    {"DigitExtendsTheExponent", "1/1000000=2", "1E-62", "", true, 0, None, 0x3f800000, false, "-"},
    {"TinyFirstOperandStoredAsZero", "1/1000000=2+5=", "5", "", true, 0, None, 0x00000000, false, "-"},
    {"PointStaysIgnoredAfterOperatorKey", "1.5+.2", "2", "+", false, 1, Add, 0x3fc00000, false, "-"},
    {"OperatorKeysDisabledWhilePending", "1+2*", "2", "+", false, 0, Add, 0x3f800000, false, "-"},
    {"DisabledKeyPressIsNotDelivered", "1+2*3=", "24", "", true, 0, None, 0x3f800000, false, "-"},
    {"EqualsWithNothingPendingChangesNothing", "12=", "12", "", true, 0, None, 0x00000000, false, "-"},
    {"EqualsTwiceLeavesTheResult", "2+3==", "5", "", true, 0, None, 0x40000000, false, "-"},
    {"DenormalResultShowsZero", "1/" + kTinyOperand + "=", "0", "", true, 0, None, 0x3f800000, false, "-"},
    {"CommaSeparatorInResult", "5/2=", "2,5", "", true, 0, None, 0x40a00000, false, "-", ','},

    // Division by zero and 0 / 0: the operation stays pending, the keys
    // enabled, the second operand displayed.
    {"DivisionByZero", "7/0=", "0", "/", true, 0, Divide, 0x40e00000, false, "3:Floating point division by zero"},
    {"DivisionByOperatorsZero", "5/=", "0", "/", true, 0, Divide, 0x40a00000, false, "2:Floating point division by zero"},
    {"DivisionByZeroThenNewSecondOperand", "7/0=2=", "3.5", "", true, 0, None, 0x40e00000, false, "3:Floating point division by zero"},
    {"ZeroByZero", "0/=", "0", "/", true, 0, Divide, 0x00000000, false, "2:Invalid floating point operation"},
    {"ZeroByZeroFromStart", "/=", "0", "/", true, 0, Divide, 0x00000000, false, "1:Invalid floating point operation"},
    {"OperatorReplacesFailedDivision", "7/0=+1=", "1", "", true, 0, None, 0x00000000, false, "3:Floating point division by zero"},
    {"ClearDropsFailedDivision", "9/0=C4=", "4", "", true, 0, None, 0x41100000, false, "3:Floating point division by zero"},

    // Conversion failures change nothing.
    {"PointAppendedToResult", "1/4=.", "0.25.", "", true, 1, None, 0x3f800000, false, "-"},
    {"OperatorOnTextThatIsNoNumber", "1/4=.+", "0.25.", "", true, 1, None, 0x3f800000, false,
     "5:'0.25.' is not a valid floating point value"},
    {"ClearAfterConversionFailure", "1/4=.+C2+2=", "4", "", true, 0, None, 0x40000000, false,
     "5:'0.25.' is not a valid floating point value"},
    {"EqualsOnOperandBeyondExtendedRange", "1+" + kTooLongOperand + "=", kTooLongOperand, "+", true, 0, Add, 0x3f800000,
     false, "4936:'" + kTooLongOperand + "' is not a valid floating point value"},

    // The point key types the separator in force, so typed fractions read
    // back under any separator; a second separator still makes no number.
    {"PointKeyTypesComma", "1.5+1=", "2,5", "", true, 1, None, 0x3fc00000, false, "-", ','},
    {"FractionTimesFourUnderComma", "0.25*4=", "1", "", true, 1, None, 0x3e800000, false, "-", ','},
    {"PointKeyTypesApostrophe", "1.5+1=", "2'5", "", true, 1, None, 0x3fc00000, false, "-", '\''},
    {"FractionOperandUnderApostrophe", "3/0.5=", "6", "", true, 1, None, 0x40400000, false, "-", '\''},
    {"SecondCommaMakesNoNumber", "5/2=.+", "2,5,", "", true, 1, None, 0x40a00000, false,
     "5:'2,5,' is not a valid floating point value", ','},

    // Overflow at "=".
    {"ResultBeyondExtendedRange", "300000000000000000000000000000000000000*" + kHugeOperand + "=", kHugeOperand, "*", true,
     0, Multiply, 0x7f61b1e6, false, "4940:Floating point overflow"},

    // An operator key on a value beyond single range: not stored, the other
    // steps done, the overflow reported once by the next conversion.
    {"JustBelowSingleOverflowStoresLargest", "340282356779733600000000000000000000000+", "0", "+", false, 0, Add, 0x7f7fffff,
     false, "-"},
    {"SingleOverflowBoundary", "340282356779733661637539395458142568448+", "0", "+", false, 0, Add, 0x00000000, true, "-"},
    {"BeyondSingleLeavesOverflowOutstanding", kFortyDigits + "*", "0", "*", false, 0, Multiply, 0x00000000, true, "-"},
    {"OutstandingOverflowReportedByEquals", kFortyDigits + "*2=", "2", "*", true, 0, Multiply, 0x00000000, false,
     "42:Floating point overflow"},
    {"PendingOperationUsesPreviousFirstOperand", kFortyDigits + "*2==", "0", "", true, 0, None, 0x00000000, false,
     "42:Floating point overflow"},
    {"ClearKeepsFirstOperand", "5+3=C" + kFortyDigits + "*2==", "10", "", true, 0, None, 0x40a00000, false,
     "47:Floating point overflow"},
    {"ClearKeepsOutstandingOverflow", kFortyDigits + "+C", "0", "", true, 0, None, 0x00000000, true, "-"},
    {"OutstandingOverflowReportedByOperatorKey", kFortyDigits + "+C5+", "5", "", true, 0, None, 0x00000000, false,
     "43:Floating point overflow"},
    {"OperatorKeyWorksAfterReport", kFortyDigits + "+C5++1=", "6", "", true, 0, None, 0x40a00000, false,
     "43:Floating point overflow"},
};

class OperatorKeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(OperatorKeySequences, LeaveTheExpectedState)
{
    const KeyCase& c = GetParam();
    RecordingView view;
    Calculator calculator(view);
    calculator.SetDecimalSeparator(c.separator);

    EXPECT_EQ(DeliverKeys(calculator, c.keys), c.failures);
    EXPECT_EQ(calculator.Display(), c.display);
    EXPECT_EQ(calculator.Indicator(), c.indicator);
    EXPECT_EQ(calculator.OperatorKeysEnabled(), c.operatorKeysEnabled);
    EXPECT_EQ(calculator.PointEntered(), c.pointEntered);
    EXPECT_EQ(calculator.PendingOp(), c.pending);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(calculator.FirstOperand()), c.firstOperandBits);
    EXPECT_EQ(calculator.OverflowOutstanding(), c.overflowOutstanding);

    EXPECT_EQ(view.display, calculator.Display());
    EXPECT_EQ(view.indicator, calculator.Indicator());
    EXPECT_EQ(view.operatorKeysEnabled, calculator.OperatorKeysEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, OperatorKeySequences, ::testing::ValuesIn(kKeyCases), RowName());

// An operator key reports an outstanding overflow before it looks at the
// display. A display that is no number under the separator in force needs a
// change of locale after the point was typed: "0." is no number under ",".
TEST(OperatorKeyFailures, ReportOutstandingOverflowBeforeTheText)
{
    RecordingView view;
    Calculator calculator(view);
    EXPECT_EQ(DeliverKeys(calculator, kFortyDigits + "+C."), "-");
    calculator.SetDecimalSeparator(',');

    EXPECT_EQ(DeliverKeys(calculator, "++"), "0:Floating point overflow|1:'0.' is not a valid floating point value");
    EXPECT_EQ(calculator.Display(), "0.");
    EXPECT_EQ(calculator.PendingOp(), None);
    EXPECT_TRUE(calculator.OperatorKeysEnabled());
    EXPECT_FALSE(calculator.OverflowOutstanding());
}

#if defined(__x86_64__) || defined(__i386__)
// Whatever the x87 control word when a key fails, the engine's is in force
// once the failure is reported.
TEST(OperatorKeyFailures, LeaveTheEngineEnvironment)
{
    // 53-bit significand, rounding toward +infinity.
    constexpr std::uint16_t kForeignWord = 0x0B3F;
    struct Failing {
        const char* name;
        std::string keysBefore;
        Key failingKey;
    };
    const Failing failures[] = {
        {"ConversionFailure", "1/4=.", Key::Add},
        {"OutstandingOverflow", kFortyDigits + "*", Key::Equals},
        {"DivisionByZero", "7/0", Key::Equals},
        {"ResultOverflow", "300000000000000000000000000000000000000*" + kHugeOperand, Key::Equals},
    };
    for (const Failing& failing : failures) {
        RecordingView view;
        Calculator calculator(view);
        EXPECT_EQ(DeliverKeys(calculator, failing.keysBefore), "-") << failing.name;
        std::uint16_t word = kForeignWord;
        asm volatile("fldcw %0" : : "m"(word) : "memory");
        EXPECT_THROW(calculator.Press(failing.failingKey), Exception) << failing.name;
        EXPECT_EQ(CurrentControlWord() & kEffectiveFields, kEngineControlWord & kEffectiveFields) << failing.name;
        ResetFloatEnvironment();
    }
}
#endif

}  // namespace
