#pragma once
// Keys pressed as the window delivers its clicks, for whatever presses keys
// without a window: the engine's tests, calc-keys and the keys fuzzer. A
// press of an operator key while the operator keys are disabled is not
// delivered (a disabled button gives no click); a key that fails is caught
// and its message kept, as the window shows it in the error box and goes on.

#include "calculator/Calculator.h"

#include <optional>
#include <string>
#include <string_view>

// Delivers one key. Gives the message of the failure it raised, or nothing
// (also when the key was not delivered).
std::optional<std::string> DeliverKey(Calculator& calculator, Key key);

// Delivers the keys of `captions` in turn, one character per key (see
// KeyForCaption), going on past failures. Gives the failures as
// "INDEX:MESSAGE" joined by "|", INDEX the key's 0-based position in
// `captions`, or "-" when there were none:
//   "7/0=2=" -> "3:Floating point division by zero"
// Throws std::bad_optional_access for a character that is no key's caption.
std::string DeliverKeys(Calculator& calculator, std::string_view captions);
