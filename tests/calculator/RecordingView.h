#pragma once
// A CalculatorView that remembers what it was last told, to check that the
// engine pushes every change to its view.

#include "calculator/CalculatorView.h"

#include <string>

struct RecordingView final : CalculatorView {
    void ShowDisplay(const std::string& text) override { display = text; }
    void ShowIndicator(std::string_view text) override { indicator = text; }
    void EnableOperatorKeys(bool enabled) override { operatorKeysEnabled = enabled; }

    std::string display = "0";
    std::string indicator;
    bool operatorKeysEnabled = true;
};
