// Number entry: the ten digit keys and the point key. Each press appends one
// character to the display, except that a digit replaces a display of exactly
// "0" ("0" then "5" gives "5": leading zeros never build up, while "0." then
// "5" gives "0.5" and a result "-3" then "7" gives "-37"). Nothing limits the
// length of the display.

#include "calculator/Calculator.h"

#include <cassert>

void Calculator::PressDigit(int digit)
{
    assert(digit >= 0 && digit <= 9);
    const char character = static_cast<char>('0' + digit);
    if (display_ == "0") {
        SetDisplay(std::string(1, character));
        return;
    }
    std::string text;
    text.reserve(display_.size() + 1);
    text.append(display_).push_back(character);
    SetDisplay(std::move(text));
}

// The point key types the decimal separator in force, the one the display is
// read and written with: "1", ".", "5" gives "1,5" under a comma, which reads
// back as one and a half. It is accepted once until "C": "1", ".", ".", "5"
// gives "1.5". It is appended to whatever the display shows, so a result
// "0.25" becomes "0.25.", which the next conversion rejects. The flag is set
// before the display is touched: should the append fail (out of memory), the
// point still counts as typed and the display is unchanged.
void Calculator::PressPoint()
{
    if (PointEntered_ != 0)
        return;
    PointEntered_ = 1;
    std::string text;
    text.reserve(display_.size() + 1);
    text.append(display_).push_back(separator_);
    SetDisplay(std::move(text));
}
