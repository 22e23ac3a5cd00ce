#pragma once
// Exact arithmetic for checking the conversions: unbounded unsigned integers
// and exact comparisons of extended values with decimal numbers. Written
// apart from the engine so that the tests do not reuse what they check.

#include "calculator/Extended80.h"

#include <cstdint>
#include <vector>

class BigUnsigned {
public:
    explicit BigUnsigned(std::uint64_t value = 0);

    BigUnsigned& MultiplyBy(std::uint32_t factor);
    BigUnsigned& MultiplyByPowerOfFive(int exponent);
    BigUnsigned& ShiftLeft(int bits);
    BigUnsigned& Add(const BigUnsigned& other);

    int BitLength() const;
    bool Bit(int index) const;
    // The bits from index up, as far as they fit 64 bits.
    std::uint64_t BitsFrom(int index) const;
    // Whether any bit below index is set.
    bool AnyBitBelow(int index) const;

    friend int Compare(const BigUnsigned& a, const BigUnsigned& b);

private:
    void Trim();
    std::vector<std::uint32_t> limbs_;  // least significant first
};

// A finite extended value as an exact integer times a power of two.
struct Dyadic {
    BigUnsigned mantissa;
    int exponent = 0;
};
Dyadic ToDyadic(const Extended80& value);  // finite, non-negative

// The sign of value - digits * 10^power, for a dyadic value.
int CompareWithDecimal(const Dyadic& value, std::uint64_t digits, int power);
inline int CompareWithDecimal(const Extended80& value, std::uint64_t digits, int power)
{
    return CompareWithDecimal(ToDyadic(value), digits, power);
}

// Whether x is digits * 10^power rounded to the nearest extended value, ties
// to even (x finite, positive and normal, not the largest finite value).
bool IsNearestExtended(const Extended80& x, std::uint64_t digits, int power);

// 10^power (power >= 0) rounded to the nearest extended value, ties to even,
// from the top 64 bits of 5^power; infinity beyond the range.
Extended80 NearestPowerOfTen(int power);

// 2^power: normal, denormal, or zero below the denormals.
Extended80 PowerOfTwo(int power);

// A non-negative value below 2^63 rounded to an integer, ties to even, from
// its bits.
std::uint64_t RoundHalfEven(const Extended80& value);
