#pragma once
// The decimal separator of the user's numeric locale, as the C library holds
// it: the locale that LC_ALL, else LC_NUMERIC, else LANG names, whether one
// that ships with the system or one the user compiled (LOCPATH). Display text
// is single-byte text, so the separator is one printable ASCII character; a
// locale whose separator is anything else (empty, longer, a multibyte
// character such as U+066B in UTF-8) gives ".", as does a locale that cannot
// be loaded.

// The separator for the radix text of a numeric locale (its RADIXCHAR).
char DecimalSeparatorFor(const char* radix);

// Reads the user's numeric locale afresh on every call; does not touch the
// process's own locale, so it may be called at any time on the thread that
// does the conversions.
char UserDecimalSeparator();
