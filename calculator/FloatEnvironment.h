#pragma once
// The floating-point environment the calculator computes in (x87, 64-bit
// significand, round to nearest), the floating-point exceptions, and the
// checked arithmetic that raises them. Does not read or write text.
//
// Faults are never trapped by the processor: every fault stays masked, and
// each operation checks its operands and result, which tells exactly the same
// faults a trap would (a zero divisor, an infinite result from finite
// operands, a NaN from non-NaN operands). A failure resets the environment
// (ResetFloatEnvironment) before it is thrown.

#include "calculator/Extended80.h"
#include "shell/Exception.h"

#include <cstdint>
#include <optional>

// Floating-point faults, as the user sees them.
class EExternal : public Exception {
public:
    using Exception::Exception;
};

class EMathError : public EExternal {
public:
    using EExternal::EExternal;
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// Underflow is masked, so nothing raises this; it completes the family.
class EUnderflow : public EMathError {
public:
    EUnderflow() : EMathError("Floating point underflow") {}
};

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

// Puts the thread's floating-point unit into the engine's state: status
// flags clear, register stack empty, kEngineControlWord, and SSE rounding to
// nearest. Call once at start-up, before the first key. Throws Exception if
// the unit does not take the control word.
void InitFloatEnvironment();

// The same state again, after any reported failure (the calculator calls it
// itself before it throws).
void ResetFloatEnvironment();

// The thread's current x87 control word.
std::uint16_t CurrentControlWord();

// Runs a block under kEngineControlWord and gives the caller's word back when
// it ends (also when it throws). The word is only written when the caller's
// effective fields differ from the engine's, which after InitFloatEnvironment
// they do not.
class EngineControlWordScope {
public:
    EngineControlWordScope();
    ~EngineControlWordScope();
    EngineControlWordScope(const EngineControlWordScope&) = delete;
    EngineControlWordScope& operator=(const EngineControlWordScope&) = delete;

    // Makes sure the computation of value has finished before the scope
    // ends: arithmetic that only lives in registers could otherwise be moved
    // past the restoring of the caller's control word.
    template <typename T>
    static void Complete(T& value)
    {
        asm volatile("" : "+m"(value) : : "memory");
    }

private:
    std::uint16_t saved_;
    bool switched_;
};

// The extended operations of "=", each rounded once to a 64-bit significand.
// On finite or infinite operands they throw EZeroDivide, EInvalidOp or
// EOverflow (after ResetFloatEnvironment) exactly when an unmasked x87 would
// fault: 5 / 0 divides by zero, 0 / 0 and inf - inf are invalid, 1E4000 *
// 1E4000 overflows. Underflow gives the denormal or zero result.
long double CheckedAdd(long double a, long double b);
long double CheckedSubtract(long double a, long double b);
long double CheckedMultiply(long double a, long double b);
long double CheckedDivide(long double dividend, long double divisor);

// Rounds to single precision, to nearest, ties to even. Gives nothing when the
// result would overflow: magnitude of 2^128 - 2^103 or more (that is the
// midpoint between the largest single, (2^24 - 1) * 2^104, and 2^128; the
// midpoint itself rounds to the even 2^128). Values below the single range
// become single denormals or zero; infinities and NaNs convert as they are.
std::optional<float> RoundToSingle(long double value);
