// Schoolbook arithmetic on 32-bit limbs; slow and plain on purpose.

#include "tests/calculator/ExactArithmetic.h"

#include <cassert>
#include <cmath>
#include <algorithm>
#include <limits>

BigUnsigned::BigUnsigned(std::uint64_t value)
{
    for (; value != 0; value >>= 32)
        limbs_.push_back(static_cast<std::uint32_t>(value));
}

void BigUnsigned::Trim()
{
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

BigUnsigned& BigUnsigned::MultiplyBy(std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
    return *this;
}

BigUnsigned& BigUnsigned::MultiplyByPowerOfFive(int exponent)
{
    constexpr std::uint32_t kFiveToThe13 = 1220703125;  // the largest power of five below 2^32
    for (; exponent >= 13; exponent -= 13)
        MultiplyBy(kFiveToThe13);
    for (; exponent > 0; --exponent)
        MultiplyBy(5);
    return *this;
}

BigUnsigned& BigUnsigned::ShiftLeft(int bits)
{
    assert(bits >= 0);
    if (limbs_.empty())
        return *this;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
    const int rest = bits % 32;
    if (rest != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint32_t shifted = (limb << rest) | carry;
            carry = limb >> (32 - rest);
            limb = shifted;
        }
        if (carry != 0)
            limbs_.push_back(carry);
    }
    return *this;
}

BigUnsigned& BigUnsigned::Add(const BigUnsigned& other)
{
    if (limbs_.size() < other.limbs_.size())
        limbs_.resize(other.limbs_.size(), 0u);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint64_t sum = std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0u) + carry;
        limbs_[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
    if (carry != 0)
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
}

int BigUnsigned::BitLength() const
{
    if (limbs_.empty())
        return 0;
    int bits = static_cast<int>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1)
        ++bits;
    return bits;
}

bool BigUnsigned::Bit(int index) const
{
    const auto limb = static_cast<std::size_t>(index / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1u) != 0;
}

std::uint64_t BigUnsigned::BitsFrom(int index) const
{
    std::uint64_t bits = 0;
    for (int i = 63; i >= 0; --i)
        bits = (bits << 1) | (Bit(index + i) ? 1u : 0u);
    return bits;
}

bool BigUnsigned::AnyBitBelow(int index) const
{
    for (int i = 0; i < index; ++i) {
        if (Bit(i))
            return true;
    }
    return false;
}

int Compare(const BigUnsigned& a, const BigUnsigned& b)
{
    if (a.limbs_.size() != b.limbs_.size())
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i])
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

Dyadic ToDyadic(long double value)
{
    assert(std::isfinite(value) && value >= 0);
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    return Dyadic{BigUnsigned(mantissa), exponent - 64};
}

int CompareWithDecimal(const Dyadic& value, std::uint64_t digits, int power)
{
    // value.mantissa * 2^value.exponent against digits * 5^power * 2^power.
    BigUnsigned left = value.mantissa;
    int leftTwos = value.exponent;
    BigUnsigned right(digits);
    int rightTwos = 0;
    if (power >= 0) {
        right.MultiplyByPowerOfFive(power);
        rightTwos = power;
    } else {
        left.MultiplyByPowerOfFive(-power);
        leftTwos -= power;
    }
    if (leftTwos > rightTwos)
        left.ShiftLeft(leftTwos - rightTwos);
    else
        right.ShiftLeft(rightTwos - leftTwos);
    return Compare(left, right);
}

namespace {

// The midpoint of two adjacent extended values, exactly.
Dyadic Midpoint(long double a, long double b)
{
    const Dyadic x = ToDyadic(a);
    const Dyadic y = ToDyadic(b);
    const int low = std::min(x.exponent, y.exponent);
    BigUnsigned sum = x.mantissa;
    sum.ShiftLeft(x.exponent - low);
    BigUnsigned other = y.mantissa;
    other.ShiftLeft(y.exponent - low);
    sum.Add(other);
    return Dyadic{sum, low - 1};
}

bool SignificandIsEven(long double x)
{
    int exponent = 0;
    const auto significand = static_cast<std::uint64_t>(std::ldexp(std::frexp(x, &exponent), 64));
    return significand % 2 == 0;
}

}  // namespace

bool IsNearestExtended(long double x, std::uint64_t digits, int power)
{
    const long double below = std::nextafter(x, 0.0L);
    const long double above = std::nextafter(x, std::numeric_limits<long double>::infinity());
    const int againstLow = CompareWithDecimal(Midpoint(below, x), digits, power);
    const int againstHigh = CompareWithDecimal(Midpoint(x, above), digits, power);
    // The midpoints must bracket the decimal; a decimal on a midpoint belongs
    // to the even neighbour.
    if (againstLow > 0 || againstHigh < 0)
        return false;
    if (againstLow == 0 || againstHigh == 0)
        return SignificandIsEven(x);
    return true;
}

long double NearestPowerOfTen(int power)
{
    assert(power >= 0);
    BigUnsigned five(1);
    five.MultiplyByPowerOfFive(power);
    const int length = five.BitLength();
    const int dropped = length > 64 ? length - 64 : 0;
    std::uint64_t significand = five.BitsFrom(dropped);
    if (dropped > 0 && five.Bit(dropped - 1) && (five.AnyBitBelow(dropped - 1) || significand % 2 == 1)) {
        if (significand == std::numeric_limits<std::uint64_t>::max())
            return std::ldexp(0x1p63L, dropped + 1 + power);
        ++significand;
    }
    return std::ldexp(static_cast<long double>(significand), dropped + power);
}

std::uint64_t RoundHalfEven(long double value)
{
    assert(value >= 0 && value < 0x1p63L);
    const auto whole = static_cast<std::uint64_t>(value);  // truncates
    const long double fraction = value - static_cast<long double>(whole);  // exact
    if (fraction > 0.5L || (fraction == 0.5L && whole % 2 == 1))
        return whole + 1;
    return whole;
}
