#pragma once
// 128-bit products and quotients of 64-bit unsigned integers, which the
// extended arithmetic needs for its significands. Compilers with a 128-bit
// integer type (every 64-bit target of GCC and Clang) use it; the portable
// forms on 32-bit halves serve the others, and tests compare the two.

#include <cstdint>

namespace wide {

// An unsigned 128-bit value as two halves.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

constexpr Wide MultiplyPortable(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t kHalf = 0xFFFFFFFF;
    const std::uint64_t aLow = a & kHalf;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & kHalf;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    // The middle column: at most 3 * (2^32 - 1), no overflow.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kHalf) + (highLow & kHalf);
    Wide product;
    product.low = (middle << 32) | (lowLow & kHalf);
    product.high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return product;
}

// (high * 2^64 + low) / divisor and its remainder, for a divisor with its top
// bit set and high < divisor, so that the quotient fits 64 bits: Knuth's
// algorithm D on two 32-bit digits (as in Warren, Hacker's Delight, divlu).
constexpr std::uint64_t DividePortable(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                       std::uint64_t& remainder)
{
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const std::uint64_t divisorHigh = divisor >> 32;
    const std::uint64_t divisorLow = divisor & (kBase - 1);
    const std::uint64_t lowHigh = low >> 32;
    const std::uint64_t lowLow = low & (kBase - 1);

    std::uint64_t quotientHigh = high / divisorHigh;
    std::uint64_t rest = high - quotientHigh * divisorHigh;
    while (quotientHigh >= kBase || quotientHigh * divisorLow > kBase * rest + lowHigh) {
        --quotientHigh;
        rest += divisorHigh;
        if (rest >= kBase)
            break;
    }
    // Computed modulo 2^64; the true value is below the divisor.
    const std::uint64_t middle = high * kBase + lowHigh - quotientHigh * divisor;

    std::uint64_t quotientLow = middle / divisorHigh;
    rest = middle - quotientLow * divisorHigh;
    while (quotientLow >= kBase || quotientLow * divisorLow > kBase * rest + lowLow) {
        --quotientLow;
        rest += divisorHigh;
        if (rest >= kBase)
            break;
    }
    remainder = middle * kBase + lowLow - quotientLow * divisor;
    return quotientHigh * kBase + quotientLow;
}

#if defined(__SIZEOF_INT128__)

__extension__ typedef unsigned __int128 Native;

constexpr Wide Multiply(std::uint64_t a, std::uint64_t b)
{
    const Native product = static_cast<Native>(a) * b;
    return Wide{static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

constexpr std::uint64_t Divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor, std::uint64_t& remainder)
{
    const Native dividend = (static_cast<Native>(high) << 64) | low;
    const auto quotient = static_cast<std::uint64_t>(dividend / divisor);
    remainder = low - quotient * divisor;  // modulo 2^64; the true remainder is below the divisor
    return quotient;
}

#else

constexpr Wide Multiply(std::uint64_t a, std::uint64_t b)
{
    return MultiplyPortable(a, b);
}

constexpr std::uint64_t Divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor, std::uint64_t& remainder)
{
    return DividePortable(high, low, divisor, remainder);
}

#endif

}  // namespace wide
