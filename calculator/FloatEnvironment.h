#pragma once
// The checked arithmetic that raises the floating-point faults (EZeroDivide,
// EInvalidOp, EOverflow in calculator/Exception.h), and the floating-point
// unit's state around the engine. Does not read or write text.
//
// The engine computes in Extended80 (every fault masked, 64-bit significand,
// round to nearest), which tells each operation's faults exactly as the x87
// flags them: an operation that raises invalid, zero divide or overflow
// throws the matching exception, after ResetFloatEnvironment. The results
// depend on no hardware state; the unit's state is only set up for the rest
// of the program as the platform would.

#include "calculator/Exception.h"
#include "calculator/Extended80.h"

#include <cstdint>
#include <optional>

// Puts the thread's floating-point unit into the engine's start-up state:
// status flags clear, rounding to nearest, and on x86 the x87 register stack
// empty and the control word kEngineControlWord. Call once at start-up.
// Throws Exception if the x87 does not take the control word.
void InitFloatEnvironment();

// The same state again, after any reported failure (the calculator calls it
// itself before it throws).
void ResetFloatEnvironment();

#if defined(__x86_64__) || defined(__i386__)
// x87 control word fields (bit numbers from the processor manuals):
// bits 0-5 mask invalid, denormal, zero-divide, overflow, underflow and
// precision faults; bits 8-9 precision control (11 = 64-bit significand);
// bits 10-11 rounding control (00 = to nearest, ties to even).
inline constexpr std::uint16_t kFaultMasks = 0x003F;
inline constexpr std::uint16_t kPrecisionControlMask = 0x0300;
inline constexpr std::uint16_t kPrecision64Bits = 0x0300;
inline constexpr std::uint16_t kRoundingControlMask = 0x0C00;
inline constexpr std::uint16_t kRoundToNearest = 0x0000;
// The fields above that change results; the others (the reserved bit 6 and
// the infinity control bit 12) have no effect on any x87 since the 80387.
inline constexpr std::uint16_t kEffectiveFields = kFaultMasks | kPrecisionControlMask | kRoundingControlMask;
// 0x033F: every fault masked, 64-bit significand, round to nearest.
inline constexpr std::uint16_t kEngineControlWord = kFaultMasks | kPrecision64Bits | kRoundToNearest;

// The thread's current x87 control word.
std::uint16_t CurrentControlWord();
#endif

// An extended operation of "=" (Add, Subtract, Multiply or Divide), rounded
// once to a 64-bit significand, with its faults thrown: EZeroDivide,
// EInvalidOp or EOverflow (after ResetFloatEnvironment) exactly when an
// unmasked x87 would fault: 5 / 0 divides by zero, 0 / 0 and inf - inf are
// invalid, 1E4000 * 1E4000 overflows; a signalling NaN or an unsupported
// encoding is invalid too. Underflow gives the denormal or zero result.
using ExtendedOperation = Extended80 (*)(Extended80, Extended80, FloatFlags&);
Extended80 Checked(ExtendedOperation operation, Extended80 a, Extended80 b);

// Rounds to single precision, to nearest, ties to even. Gives nothing when the
// result would overflow: magnitude of 2^128 - 2^103 or more (that is the
// midpoint between the largest single, (2^24 - 1) * 2^104, and 2^128; the
// midpoint itself rounds to the even 2^128). Values below the single range
// become single denormals or zero; infinities and NaNs convert as they are.
std::optional<float> RoundToSingle(Extended80 value);
