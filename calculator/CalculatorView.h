#pragma once
// What the calculator engine needs of whatever shows it: the main window's
// display, operator indicator and operator keys, or the headless driver. The
// engine owns the state and pushes every change here the moment it makes it,
// so a failure part-way through a key leaves the view showing exactly the
// state the key had reached.

#include <string>
#include <string_view>

class CalculatorView {
public:
    virtual ~CalculatorView() = default;

    // The whole display text, replaced (never edited in place).
    virtual void ShowDisplay(const std::string& text) = 0;
    // The operator indicator: "", "+", "-", "*" or "/".
    virtual void ShowIndicator(std::string_view text) = 0;
    // The four operator keys, always switched together.
    virtual void EnableOperatorKeys(bool enabled) = 0;
};
