/*
 * Presses keys on the caller's calculator, turning a thrown Exception into text so that later keys
 * still run.
 */
#include "calculator/KeySequence.h"

#include "calculator/Exception.h"

std::optional<std::string> DeliverKey(Calculator& calculator, Key key)
{
    if (IsOperatorKey(key) && !calculator.OperatorKeysEnabled())
        return std::nullopt;
    try {
        calculator.Press(key);
    } catch (const Exception& failure) {
        return failure.Message();
    }
    return std::nullopt;
}

std::string DeliverKeys(Calculator& calculator, std::string_view captions)
{
    std::string failures;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // An unknown caption throws outside DeliverKey's try, which ends the run and loses the
        // failures gathered so far.
        if (const std::optional<std::string> failure = DeliverKey(calculator, KeyForCaption(captions[i]).value())) {
            if (!failures.empty())
                failures += '|';
            failures += std::to_string(i) + ':' + *failure;
        }
    }
    // Every entry starts with a digit, so "-" is unambiguous.
    return failures.empty() ? "-" : failures;
}
