/*
 * Loads the environment's numeric locale for one query and reduces its radix text to a single
 * character, with a point as the fallback.
 */
#include "calculator/DecimalSeparator.h"

#include <langinfo.h>
#include <locale.h>

char DecimalSeparatorFor(const char* radix)
{
    if (radix == nullptr || radix[0] == '\0' || radix[1] != '\0')
        return '.';
    const auto c = static_cast<unsigned char>(radix[0]);
    return c > 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
}

char UserDecimalSeparator()
{
    // "" takes the category from the environment as setlocale() would.
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (numeric == locale_t{})
        return '.';
    const char separator = DecimalSeparatorFor(nl_langinfo_l(RADIXCHAR, numeric));
    // The radix text may belong to the locale, so it is freed only after the character is copied
    // out.
    freelocale(numeric);
    return separator;
}
