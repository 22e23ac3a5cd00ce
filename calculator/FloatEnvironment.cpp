// The checked operation on Extended80's fault flags, and the floating-point
// unit's state: on x86 the x87 control word is written with fldcw (through
// glibc's _FPU_SETCW) and read with fnstcw.

#include "calculator/FloatEnvironment.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
std::uint16_t ReadControlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

bool HasEngineFields(std::uint16_t word)
{
    return (word & kEffectiveFields) == (kEngineControlWord & kEffectiveFields);
}
#endif

void SetEngineEnvironment()
{
    // The default environment: status flags clear, rounding to nearest; on
    // x86 also the x87 register stack empty and MXCSR's faults masked.
    std::fesetenv(FE_DFL_ENV);
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t word = kEngineControlWord;
    _FPU_SETCW(word);
#endif
}

template <typename Fault>
[[noreturn]] void Raise()
{
    ResetFloatEnvironment();
    throw Fault();
}

}  // namespace

void InitFloatEnvironment()
{
    SetEngineEnvironment();
#if defined(__x86_64__) || defined(__i386__)
    if (!HasEngineFields(ReadControlWord()))
        throw Exception("The floating-point unit does not compute with a 64-bit significand, rounding to nearest");
#endif
}

void ResetFloatEnvironment()
{
    SetEngineEnvironment();
}

#if defined(__x86_64__) || defined(__i386__)
std::uint16_t CurrentControlWord()
{
    return ReadControlWord();
}
#endif

// An operation raises at most one of the three faults.
Extended80 Checked(ExtendedOperation operation, Extended80 a, Extended80 b)
{
    FloatFlags flags;
    const Extended80 result = operation(a, b, flags);
    if (flags.Invalid())
        Raise<EInvalidOp>();
    if (flags.ZeroDivide())
        Raise<EZeroDivide>();
    if (flags.Overflow())
        Raise<EOverflow>();
    return result;
}

std::optional<float> RoundToSingle(Extended80 value)
{
    FloatFlags flags;
    const float single = ToSingle(value, flags);
    if (flags.Overflow())
        return std::nullopt;
    return single;
}
