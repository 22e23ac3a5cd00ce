// The x87 environment and the checked operations. The control word is read
// and written with fnstcw/fldcw; the "memory" clobbers keep the compiler from
// moving loads of the operands across them.

#include "calculator/FloatEnvironment.h"

#include <cfenv>
#include <cmath>
#include <fpu_control.h>

namespace {

std::uint16_t ReadControlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

void LoadControlWord(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word) : "memory");
}

bool HasEngineFields(std::uint16_t word)
{
    return (word & kEffectiveFields) == (kEngineControlWord & kEffectiveFields);
}

void SetEngineEnvironment()
{
    // The default environment: x87 register stack empty, status flags clear,
    // MXCSR rounding to nearest with its faults masked.
    std::fesetenv(FE_DFL_ENV);
    fpu_control_t word = kEngineControlWord;
    _FPU_SETCW(word);
}

template <typename Fault>
[[noreturn]] void Raise()
{
    ResetFloatEnvironment();
    throw Fault();
}

// The faults that a finished operation shows in its result: a NaN that no
// operand brought in is invalid, an infinity that no operand brought in is an
// overflow.
long double CheckResult(long double result, long double a, long double b)
{
    const bool operandNaN = std::isnan(a) || std::isnan(b);
    if (std::isnan(result) && !operandNaN)
        Raise<EInvalidOp>();
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        Raise<EOverflow>();
    return result;
}

// 2^128 - 2^103 = 0x1FFFFFF * 2^103: the midpoint between the largest single,
// (2^24 - 1) * 2^104, and 2^128. From there on a value rounds to infinity.
constexpr long double kSingleOverflowThreshold = 0x1FFFFFFp103L;

}  // namespace

void InitFloatEnvironment()
{
    SetEngineEnvironment();
    if (!HasEngineFields(ReadControlWord()))
        throw Exception("The floating-point unit does not compute with a 64-bit significand, rounding to nearest");
}

void ResetFloatEnvironment()
{
    SetEngineEnvironment();
}

std::uint16_t CurrentControlWord()
{
    return ReadControlWord();
}

EngineControlWordScope::EngineControlWordScope()
    : saved_(ReadControlWord()), switched_(!HasEngineFields(saved_))
{
    if (switched_)
        LoadControlWord(kEngineControlWord);
}

EngineControlWordScope::~EngineControlWordScope()
{
    if (switched_)
        LoadControlWord(saved_);
}

long double CheckedAdd(long double a, long double b)
{
    return CheckResult(a + b, a, b);
}

long double CheckedSubtract(long double a, long double b)
{
    return CheckResult(a - b, a, b);
}

long double CheckedMultiply(long double a, long double b)
{
    return CheckResult(a * b, a, b);
}

long double CheckedDivide(long double dividend, long double divisor)
{
    if (divisor == 0.0L) {
        if (dividend == 0.0L)
            Raise<EInvalidOp>();
        if (std::isfinite(dividend))
            Raise<EZeroDivide>();
    }
    return CheckResult(dividend / divisor, dividend, divisor);
}

std::optional<float> RoundToSingle(long double value)
{
    if (std::isfinite(value) && std::fabs(value) >= kSingleOverflowThreshold)
        return std::nullopt;
    return static_cast<float>(value);
}
