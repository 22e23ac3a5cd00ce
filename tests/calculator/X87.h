#pragma once
// The x87 unit itself, for comparing the software arithmetic with it (x86
// only). Each operation clears the status flags, loads its operands from
// memory, computes under the control word in force, stores the result and
// reads the flags back, all in one asm block so that the compiler can neither
// move nor fold anything. The tests run under the engine's control word:
// every fault masked, 64-bit significand, rounding to nearest.

#include "calculator/Extended80.h"

#include <cstdint>
#include <cstring>

#if !(defined(__x86_64__) || defined(__i386__))
#error "x87 operations exist on x86 only"
#endif

namespace x87 {

// The x87 keeps the value in the first ten bytes of a long double, the
// significand first (x86 is little-endian).
inline long double ToLongDouble(const Extended80& value)
{
    long double result = 0.0L;
    unsigned char bytes[sizeof result] = {};
    std::memcpy(bytes, &value.significand, sizeof value.significand);
    std::memcpy(bytes + sizeof value.significand, &value.signAndExponent, sizeof value.signAndExponent);
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

inline Extended80 FromLongDouble(long double value)
{
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    Extended80 result;
    std::memcpy(&result.significand, bytes, sizeof result.significand);
    std::memcpy(&result.signAndExponent, bytes + sizeof result.significand, sizeof result.signAndExponent);
    return result;
}

// The status word's invalid, zero-divide and overflow flags.
inline FloatFlags Flags(std::uint16_t status)
{
    FloatFlags flags;
    flags.bits = static_cast<std::uint8_t>(status & (FloatFlags::kInvalid | FloatFlags::kZeroDivide | FloatFlags::kOverflow));
    return flags;
}

struct Result {
    Extended80 value;
    FloatFlags flags;
};

enum class Operation { Add, Subtract, Multiply, Divide };

// st(0) = a, st(1) = b; "fop %st(1), %st" leaves a op b in st(0).
#define DESKTRIO_X87_BINARY(instruction)                                                        \
    asm volatile("fnclex\n\t"                                                                   \
                 "fldt %[b]\n\t"                                                                \
                 "fldt %[a]\n\t" instruction " %%st(1), %%st\n\t"                               \
                 "fstpt %[r]\n\t"                                                               \
                 "fstp %%st(0)\n\t"                                                             \
                 "fnstsw %[status]"                                                             \
                 : [r] "=m"(r), [status] "=m"(status)                                           \
                 : [a] "m"(x), [b] "m"(y)                                                       \
                 : "st", "st(1)", "memory")

inline Result Binary(Operation operation, const Extended80& a, const Extended80& b)
{
    const long double x = ToLongDouble(a);
    const long double y = ToLongDouble(b);
    long double r;
    std::uint16_t status;
    switch (operation) {
    case Operation::Add: DESKTRIO_X87_BINARY("fadd"); break;
    case Operation::Subtract: DESKTRIO_X87_BINARY("fsub"); break;
    case Operation::Multiply: DESKTRIO_X87_BINARY("fmul"); break;
    case Operation::Divide: DESKTRIO_X87_BINARY("fdiv"); break;
    }
    return Result{FromLongDouble(r), Flags(status)};
}

#undef DESKTRIO_X87_BINARY

struct CompareResult {
    Ordering ordering;
    FloatFlags flags;
};

// fucomip: ZF, PF and CF give equal, unordered and below.
inline CompareResult Compare(const Extended80& a, const Extended80& b)
{
    const long double x = ToLongDouble(a);
    const long double y = ToLongDouble(b);
    std::uint16_t status;
    bool below;
    bool equal;
    bool unordered;
    asm volatile("fnclex\n\t"
                 "fldt %[b]\n\t"
                 "fldt %[a]\n\t"
                 "fucomip %%st(1), %%st\n\t"
                 "fstp %%st(0)\n\t"
                 "fnstsw %[status]"
                 : [status] "=m"(status), "=@ccc"(below), "=@ccz"(equal), "=@ccp"(unordered)
                 : [a] "m"(x), [b] "m"(y)
                 : "st", "st(1)", "memory");
    Ordering ordering = Ordering::Greater;
    if (unordered)
        ordering = Ordering::Unordered;
    else if (equal)
        ordering = Ordering::Equal;
    else if (below)
        ordering = Ordering::Less;
    return CompareResult{ordering, Flags(status)};
}

inline Result Negate(const Extended80& a)
{
    const long double x = ToLongDouble(a);
    long double r;
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "fldt %[a]\n\t"
                 "fchs\n\t"
                 "fstpt %[r]\n\t"
                 "fnstsw %[status]"
                 : [r] "=m"(r), [status] "=m"(status)
                 : [a] "m"(x)
                 : "st", "memory");
    return Result{FromLongDouble(r), Flags(status)};
}

struct SingleResult {
    std::uint32_t bits;
    FloatFlags flags;
};

inline SingleResult ToSingle(const Extended80& a)
{
    const long double x = ToLongDouble(a);
    std::uint32_t single;
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "fldt %[a]\n\t"
                 "fstps %[s]\n\t"
                 "fnstsw %[status]"
                 : [s] "=m"(single), [status] "=m"(status)
                 : [a] "m"(x)
                 : "st", "memory");
    return SingleResult{single, Flags(status)};
}

inline Result FromSingle(std::uint32_t single)
{
    long double r;
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "flds %[s]\n\t"
                 "fstpt %[r]\n\t"
                 "fnstsw %[status]"
                 : [r] "=m"(r), [status] "=m"(status)
                 : [s] "m"(single)
                 : "st", "memory");
    return Result{FromLongDouble(r), Flags(status)};
}

inline Result FromInteger(std::int64_t integer)
{
    long double r;
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "fildll %[i]\n\t"
                 "fstpt %[r]\n\t"
                 "fnstsw %[status]"
                 : [r] "=m"(r), [status] "=m"(status)
                 : [i] "m"(integer)
                 : "st", "memory");
    return Result{FromLongDouble(r), Flags(status)};
}

}  // namespace x87
