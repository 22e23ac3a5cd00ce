// Schoolbook arithmetic on 32-bit limbs; slow and plain on purpose.

#include "tests/calculator/ExactArithmetic.h"

#include <algorithm>
#include <cassert>
#include <limits>

// Zero has no limbs at all; 2^32 + 5 becomes the limbs 5, 1.
BigUnsigned::BigUnsigned(std::uint64_t value)
{
    for (; value != 0; value >>= 32)
        limbs_.push_back(static_cast<std::uint32_t>(value));
}

// Keeps the invariant that the top limb is nonzero. BitLength() and Compare() rely on it to judge
// size by the number of limbs.
void BigUnsigned::Trim()
{
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

BigUnsigned& BigUnsigned::MultiplyBy(std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        // Cannot overflow: (2^32 - 1)^2 plus a carry below 2^32 still fits 64 bits.
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    // Needed for a factor of 0, which leaves only zero limbs behind.
    Trim();
    return *this;
}

BigUnsigned& BigUnsigned::MultiplyByPowerOfFive(int exponent)
{
    constexpr std::uint32_t kFiveToThe13 = 1220703125;  // the largest power of five below 2^32
    // An exponent of 30 takes two steps of 13 and then four single fives.
    for (; exponent >= 13; exponent -= 13)
        MultiplyBy(kFiveToThe13);
    for (; exponent > 0; --exponent)
        MultiplyBy(5);
    return *this;
}

BigUnsigned& BigUnsigned::ShiftLeft(int bits)
{
    assert(bits >= 0);
    // Zero must stay without limbs; inserting zero limbs would break the invariant.
    if (limbs_.empty())
        return *this;
    // Whole limbs move first, then the remaining bits. Shifting 1 by 40 gives the limbs 0, 1 and
    // then, with 8 bits left, 0, 256, which is 2^40.
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
    const int rest = bits % 32;
    // A rest of 0 must skip this loop, as shifting a 32-bit limb right by 32 is undefined.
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
    // No Trim() is needed: the top limb can only wrap to 0 with a carry, which then becomes the
    // new top.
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

// Bits above the top limb read as 0, so callers may ask past the end. The index must not be
// negative.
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
    // With no zero limbs on top, the number with more limbs is the larger.
    if (a.limbs_.size() != b.limbs_.size())
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i])
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

// Infinities and NaNs have no such form and are refused. 1.0 comes out as 2^63 * 2^-63.
Dyadic ToDyadic(const Extended80& value)
{
    assert(!value.Negative() && value.BiasedExponent() != Extended80::kSpecialExponent);
    // significand * 2^(e - bias - 63), with e = 1 for denormals.
    const int exponent = value.BiasedExponent() == 0 ? 1 : value.BiasedExponent();
    return Dyadic{BigUnsigned(value.significand), exponent - Extended80::kExponentBias - 63};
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
        // A negative power would need a fraction on the right, so its factors go to the left
        // instead. For 0.5 against 5 * 10^-1, the left side 2^63 * 2^-64 becomes 5 * 2^63 * 2^-63;
        // the right is then shifted by 63 and the two are equal.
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
Dyadic Midpoint(const Extended80& a, const Extended80& b)
{
    const Dyadic x = ToDyadic(a);
    const Dyadic y = ToDyadic(b);
    // Neighbours on either side of a power of two differ in exponent, so both are brought to the
    // lower one. The final low - 1 halves the sum: 3 and 4 give 7 * 2^-1.
    const int low = std::min(x.exponent, y.exponent);
    BigUnsigned sum = x.mantissa;
    sum.ShiftLeft(x.exponent - low);
    BigUnsigned other = y.mantissa;
    other.ShiftLeft(y.exponent - low);
    sum.Add(other);
    return Dyadic{sum, low - 1};
}

// The neighbours of a positive normal value, from its bits.
Extended80 NextBelow(Extended80 x)
{
    // At a power of two the value below has all 64 bits set and an exponent one less.
    if (x.significand == Extended80::kIntegerBit)
        return Extended80::FromBits(static_cast<std::uint16_t>(x.signAndExponent - 1), ~std::uint64_t{0});
    --x.significand;
    return x;
}

Extended80 NextAbove(Extended80 x)
{
    if (x.significand == ~std::uint64_t{0})
        return Extended80::FromBits(static_cast<std::uint16_t>(x.signAndExponent + 1), Extended80::kIntegerBit);
    ++x.significand;
    return x;
}

// significand * 2^power as a positive normal value, infinity beyond the range.
Extended80 Normalized(std::uint64_t significand, int power)
{
    // Moves the top set bit to bit 63, so the significand must not be 0. For 1 * 2^0 the shift is
    // 63 and the biased exponent is the bias itself.
    int shift = 0;
    while ((significand << shift >> 63) == 0)
        ++shift;
    const int biased = power - shift + 63 + Extended80::kExponentBias;
    assert(biased >= 1);
    if (biased >= Extended80::kSpecialExponent)
        return Extended80::Infinity();
    return Extended80::FromBits(static_cast<std::uint16_t>(biased), significand << shift);
}

}  // namespace

bool IsNearestExtended(const Extended80& x, std::uint64_t digits, int power)
{
    const Extended80 below = NextBelow(x);
    const Extended80 above = NextAbove(x);
    // Both results are the sign of midpoint minus decimal, so the nearest x has the low one at or
    // below 0 and the high one at or above it.
    const int againstLow = CompareWithDecimal(Midpoint(below, x), digits, power);
    const int againstHigh = CompareWithDecimal(Midpoint(x, above), digits, power);
    // The midpoints must bracket the decimal; a decimal on a midpoint belongs
    // to the even neighbour.
    if (againstLow > 0 || againstHigh < 0)
        return false;
    if (againstLow == 0 || againstHigh == 0)
        return x.significand % 2 == 0;
    return true;
}

Extended80 NearestPowerOfTen(int power)
{
    assert(power >= 0);
    BigUnsigned five(1);
    five.MultiplyByPowerOfFive(power);
    const int length = five.BitLength();
    // 10^power is 5^power * 2^power, and only the five part can need rounding. 5^27 has 63 bits
    // and is exact; 5^28 has 66, so 2 are dropped.
    const int dropped = length > 64 ? length - 64 : 0;
    std::uint64_t significand = five.BitsFrom(dropped);
    if (dropped > 0 && five.Bit(dropped - 1) && (five.AnyBitBelow(dropped - 1) || significand % 2 == 1)) {
        // Adding 1 to all ones would wrap to 0; the result is 2^64, written as 2^63 with the
        // exponent one higher.
        if (significand == std::numeric_limits<std::uint64_t>::max())
            return Normalized(std::uint64_t{1} << 63, dropped + 1 + power);
        ++significand;
    }
    return Normalized(significand, dropped + power);
}

Extended80 PowerOfTwo(int power)
{
    // Denormals are significand * 2^(1 - bias - 63).
    constexpr int kDenormalPower = 1 - Extended80::kExponentBias - 63;
    if (power >= kDenormalPower + 63)
        return Normalized(1, power);
    // Cut to zero, not rounded.
    if (power < kDenormalPower)
        return Extended80();
    return Extended80::FromBits(0, std::uint64_t{1} << (power - kDenormalPower));
}

std::uint64_t RoundHalfEven(const Extended80& value)
{
    const Dyadic x = ToDyadic(value);
    // Keeps the whole part within the 64 bits that BitsFrom() returns, with room for the + 1.
    assert(x.mantissa.BitLength() + x.exponent <= 63);
    if (x.exponent >= 0) {
        BigUnsigned whole = x.mantissa;
        whole.ShiftLeft(x.exponent);
        return whole.BitsFrom(0);
    }
    const int fractionBits = -x.exponent;
    const std::uint64_t whole = x.mantissa.BitsFrom(fractionBits);
    // 2.5 has whole 2, the half bit set and nothing below it, so the even 2 stays; 3.5 goes to 4.
    const bool half = x.mantissa.Bit(fractionBits - 1);
    const bool rest = x.mantissa.AnyBitBelow(fractionBits - 1);
    if (half && (rest || whole % 2 == 1))
        return whole + 1;
    return whole;
}
