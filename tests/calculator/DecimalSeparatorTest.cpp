// The decimal separator as the user's locale settings give it, read from the
// C library. Run under tests/support/with-locale, which compiles the locales
// named below into LOCPATH: en_US.UTF-8 from apostrophe-point.locale (a
// separator no toolkit's table has for that name), de_DE.UTF-8 from Debian's
// sources and xx_XX.UTF-8 from arabic-point.locale (a two-byte separator).

#include "calculator/DecimalSeparator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

TEST(DecimalSeparatorFor, OnePrintableAsciiCharacterOrElseAPoint)
{
    const struct {
        const char* radix;
        char separator;
    } cases[] = {
        {".", '.'},         {",", ','},       {"'", '\''},  {"", '.'},      {",,", '.'},
        {"\xd9\xab", '.'},  // U+066B in UTF-8: one character, but two bytes
        {"\xb7", '.'},      // a Latin-1 middle dot: no ASCII
        {" ", '.'},         {"\t", '.'},      {nullptr, '.'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecimalSeparatorFor(c.radix), c.separator) << (c.radix ? c.radix : "(null)");
}

// Sets or, for an empty value, unsets one variable. The test runs on one
// thread, so writing the environment races nothing.
void SetVariable(const char* name, const char* value)
{
    if (*value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(UserDecimalSeparator, FollowsTheNumericLocaleTheEnvironmentChooses)
{
    ASSERT_NE(std::getenv("LOCPATH"), nullptr) << "run me under tests/support/with-locale";
    const struct {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        char separator;
    } cases[] = {
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", '\''},  // LC_ALL first
        {"", "de_DE.UTF-8", "en_US.UTF-8", ','},              // then LC_NUMERIC
        {"", "", "en_US.UTF-8", '\''},                        // then LANG
        {"", "", "de_DE.UTF-8", ','},
        {"", "", "xx_XX.UTF-8", '.'},                         // two bytes
        {"", "", "", '.'},                                    // the C locale
        {"", "zz_ZZ.UTF-8", "de_DE.UTF-8", '.'},              // a locale that is not there
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
    };
    for (const auto& c : cases) {
        SetVariable("LC_ALL", c.lcAll);
        SetVariable("LC_NUMERIC", c.lcNumeric);
        SetVariable("LANG", c.lang);
        EXPECT_EQ(UserDecimalSeparator(), c.separator)
            << "LC_ALL=" << c.lcAll << " LC_NUMERIC=" << c.lcNumeric << " LANG=" << c.lang;
    }
}

// Reading the user's locale leaves the process's own numeric locale, which
// printf and strtod follow, as it was.
TEST(UserDecimalSeparator, LeavesTheProcessLocaleAlone)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(UserDecimalSeparator(), ',');
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
}

}  // namespace
