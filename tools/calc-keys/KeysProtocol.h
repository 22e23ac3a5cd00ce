#pragma once
// Answers one command line of the calc-keys protocol: "keys" runs a key
// sequence on a fresh calculator and reports its whole state, "sep" sets the
// decimal separator, "t2n", "n2t" and "i2t" run one conversion. Does no
// input or output itself.

#include <string>
#include <string_view>
#include <vector>

class KeysProtocol {
public:
    // The answer line, without its line end. Anything that is not a command
    // gives "bad " and a short reason.
    std::string Answer(std::string_view line);

private:
    std::string AnswerKeys(const std::vector<std::string_view>& tokens) const;
    std::string AnswerSeparator(std::string_view argument);
    std::string AnswerTextToNumber(std::string_view text) const;
    std::string AnswerNumberToText(std::string_view hex) const;
    static std::string AnswerIntegerToText(std::string_view number);

    char separator_ = '.';
};
