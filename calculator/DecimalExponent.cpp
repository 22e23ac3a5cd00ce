// The decimal exponent from the binary one. log10 of the value, computed in
// double, is within about 1.2E-12 of the truth over the whole extended range
// (the largest error is e2 * log10(2) rounded, with |e2| <= 16445: about
// 16445 * 0.30103 * 2^-53 = 5.5E-13, twice). Far from an integer it gives E
// directly; within kAmbiguousDistance of an integer j, the value is next to
// 10^j and an exact comparison with 10^j decides.

#include "calculator/DecimalExponent.h"

#include "calculator/Extended80.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

// Far above the 1.2E-12 error bound, and close enough that the exact
// comparison runs only for values within a relative 2.3E-9 of a power of ten.
constexpr double kAmbiguousDistance = 1e-9;
// log10(2) to double precision.
constexpr double kLog10Of2 = 0.301029995663981195213738894724493;

// An unsigned integer of fixed capacity, just enough to compare an extended
// value with a power of ten exactly. The largest operands are 5^4951 times a
// 64-bit significand, about 11,560 bits, and powers of two up to about 2^11520
// (the smallest normal, 2^-16382, against 10^-4932); 384 limbs of 32 bits
// hold 12,288 bits.
class FixedBigUnsigned {
public:
    explicit FixedBigUnsigned(std::uint64_t value)
    {
        while (value != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(value);
            value >>= 32;
        }
    }

    void MultiplyBy(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            Append(static_cast<std::uint32_t>(carry));
    }

    // 5^13 = 1220703125 is the largest power of five below 2^32.
    void MultiplyByPowerOfFive(int exponent)
    {
        constexpr std::uint32_t kFiveToThe13 = 1220703125;
        constexpr std::uint32_t kPowersOfFive[13] = {1,      5,       25,       125,       625,        3125,      15625,
                                                     78125,  390625,  1953125,  9765625,   48828125,   244140625};
        for (; exponent >= 13; exponent -= 13)
            MultiplyBy(kFiveToThe13);
        MultiplyBy(kPowersOfFive[exponent]);
    }

    void ShiftLeft(int bits)
    {
        if (size_ == 0 || bits == 0)
            return;
        const std::size_t limbShift = static_cast<std::size_t>(bits) / 32;
        const unsigned bitShift = static_cast<unsigned>(bits) % 32;
        if (bitShift != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = 0; i < size_; ++i) {
                const std::uint32_t limb = limbs_[i];
                limbs_[i] = (limb << bitShift) | carry;
                carry = limb >> (32 - bitShift);
            }
            if (carry != 0)
                Append(carry);
        }
        if (limbShift != 0) {
            assert(size_ + limbShift <= kCapacity);
            for (std::size_t i = size_; i-- > 0;)
                limbs_[i + limbShift] = limbs_[i];
            for (std::size_t i = 0; i < limbShift; ++i)
                limbs_[i] = 0;
            size_ += limbShift;
        }
    }

    friend int Compare(const FixedBigUnsigned& a, const FixedBigUnsigned& b)
    {
        if (a.size_ != b.size_)
            return a.size_ < b.size_ ? -1 : 1;
        for (std::size_t i = a.size_; i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i])
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

private:
    static constexpr std::size_t kCapacity = 384;

    void Append(std::uint32_t limb)
    {
        assert(size_ < kCapacity);
        limbs_[size_++] = limb;
    }

    // Only the first size_ limbs are ever read, so the rest stay unset.
    std::array<std::uint32_t, kCapacity> limbs_;
    std::size_t size_ = 0;
};

// Whether significand * 2^binaryExponent >= 10^power, exactly.
bool AtLeastPowerOfTen(std::uint64_t significand, int binaryExponent, int power)
{
    FixedBigUnsigned value(significand);
    if (power >= 0) {
        // significand * 2^binaryExponent against 5^power * 2^power.
        FixedBigUnsigned tenPower(1);
        tenPower.MultiplyByPowerOfFive(power);
        const int shift = binaryExponent - power;
        if (shift >= 0)
            value.ShiftLeft(shift);
        else
            tenPower.ShiftLeft(-shift);
        return Compare(value, tenPower) >= 0;
    }
    // significand * 2^binaryExponent * 5^-power * 2^-power against 1.
    const int twos = binaryExponent - power;
    if (twos >= 0)
        return true;
    value.MultiplyByPowerOfFive(-power);
    FixedBigUnsigned one(1);
    one.ShiftLeft(-twos);
    return Compare(value, one) >= 0;
}

}  // namespace

int DecimalExponent(Extended80 magnitude)
{
    assert(magnitude.Classify() == Extended80::Kind::Normal && !magnitude.Negative());
    // magnitude = significand * 2^(e2 - 63), with 2^e2 <= magnitude < 2^(e2 + 1).
    const int e2 = magnitude.BiasedExponent() - Extended80::kExponentBias;
    const double leading = static_cast<double>(magnitude.significand) * 0x1p-63;
    const double log10 = e2 * kLog10Of2 + std::log10(leading);
    const double nearestInteger = std::round(log10);
    if (std::fabs(log10 - nearestInteger) > kAmbiguousDistance)
        return static_cast<int>(std::floor(log10)) + 1;
    const int power = static_cast<int>(nearestInteger);
    return AtLeastPowerOfTen(magnitude.significand, e2 - (Extended80::kSignificandBits - 1), power) ? power + 1 : power;
}
