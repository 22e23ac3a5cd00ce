#pragma once
// Random operands for the extended arithmetic, drawn from every class of
// value it must get right: any bits at all, values near 1, next to the
// overflow and the denormal edges, denormals and pseudo-denormals, zeros,
// infinities, quiet and signalling NaNs, unnormals, pseudo-infinities and
// pseudo-NaNs; and second operands made from the first so that sums,
// products and quotients land on exact ties, cancel, or meet at the edges.
// Only std::mt19937_64 and bit operations: the same seed gives the same
// operands on every CPU.

#include "calculator/Extended80.h"

#include <bit>
#include <cstdint>
#include <random>

class RandomOperands {
public:
    explicit RandomOperands(std::uint64_t seed) : random_(seed) {}

    std::uint64_t Bits() { return random_(); }
    std::uint64_t Below(std::uint64_t bound) { return random_() % bound; }

    // Each random draw is a statement of its own: the order in which a
    // compiler evaluates function arguments differs between CPUs.
    Extended80 Any()
    {
        const std::uint64_t kind = Below(16);
        switch (kind) {
        case 0: {
            const std::uint64_t high = Bits();
            return Raw(high, Bits());
        }
        case 1: {
            const int up = static_cast<int>(Below(4));
            return Normal(0x3FFF - static_cast<int>(Below(4)) + up);  // near 1
        }
        case 2: return Normal(0x7FFE - static_cast<int>(Below(4)));  // near overflow
        case 3: {
            const std::uint64_t high = AnySign() | Below(4);
            return Raw(high, Significand());  // denormal edge, pseudo-denormals too
        }
        case 4: {
            const std::uint64_t sign = AnySign();
            const std::uint64_t bits = Bits();
            return Raw(sign, bits >> Below(64));  // denormals of any size
        }
        case 5: return Raw(AnySign(), 0);  // zeros
        case 6: return Raw(AnySign() | 0x7FFF, Extended80::kIntegerBit);  // infinities
        case 7: return NaN();
        case 8: return Unsupported();
        case 9: return Normal(static_cast<int>(1 + Below(0x7FFE)));  // any normal
        case 10: return Few(static_cast<int>(1 + Below(0x7FFE)));  // few significant bits
        case 11: return Normal(0x7FFE - static_cast<int>(Below(70)));  // overflow of sums and products
        case 12: return Normal(1 + static_cast<int>(Below(70)));  // underflow of sums
        case 13: return Normal(0x3FFF + 8192 - static_cast<int>(Below(200)));  // products near overflow
        case 14: return Normal(0x3FFF - 8192 + static_cast<int>(Below(200)));  // products near underflow
        default: return Extended80::FromInteger(Integer());
        }
    }

    // A second operand: independent, or made from the first.
    Extended80 Second(const Extended80& first)
    {
        const int exponent = first.BiasedExponent();
        const std::uint64_t kind = Below(12);
        switch (kind) {
        case 0: return first;
        case 1: return first.Negated();
        case 2: return Raw(first.signAndExponent, first.significand + Below(3) - 1);  // next to it
        case 3:
        case 4: {
            // Aligned 62 to 66 places below: its bits fall on the rounding
            // place of a sum, on an exact half for a single leading bit.
            const int shift = 62 + static_cast<int>(Below(5));
            const std::uint64_t significand = Below(2) == 0 ? Extended80::kIntegerBit : Significand();
            return Raw(AnySign() | static_cast<std::uint64_t>(Clamp(exponent - shift)), significand);
        }
        case 5: return Few(Clamp(exponent + static_cast<int>(Below(9)) - 4));
        case 6: {
            const std::uint64_t high = AnySign() | static_cast<std::uint64_t>(Clamp(0x7FFE - exponent + 0x3FFF));
            return Raw(high, Significand());
        }
        case 7: {
            const std::uint64_t sign = AnySign();
            const std::uint64_t high = sign | static_cast<std::uint64_t>(Clamp(exponent - 0x3FFF + static_cast<int>(Below(5))));
            return Raw(high, Significand());
        }
        case 8: return NaN(first);
        default: return Any();
        }
    }

    // A value for a store to single precision: ties at the 24th bit, the
    // single overflow and denormal edges, and everything else.
    Extended80 ForSingle()
    {
        const std::uint64_t kind = Below(6);
        switch (kind) {
        case 0: {
            const std::uint64_t top = Significand() & ~((std::uint64_t{1} << 40) - 1);
            const std::uint64_t high = AnySign() | static_cast<std::uint64_t>(0x3F80 + Below(0x100));
            const std::uint64_t below = Below(2) == 0 ? 0 : Below(8);
            return Raw(high, top | (std::uint64_t{1} << 39) | below);
        }
        case 1: {
            const std::uint64_t high = AnySign() | static_cast<std::uint64_t>(0x407E - 2 + Below(4));
            const std::uint64_t significand = Significand();
            return Raw(high, significand | (Bits() >> 20 << 20));
        }
        case 2: {
            const std::uint64_t high = AnySign() | static_cast<std::uint64_t>(0x3F81 - 28 + Below(30));
            return Raw(high, Significand());
        }
        default: return Any();
        }
    }

    std::int64_t Integer()
    {
        const auto bits = static_cast<std::int64_t>(Bits());
        return bits >> Below(64);
    }

    float Single()
    {
        std::uint32_t bits = static_cast<std::uint32_t>(Bits());
        if (Below(4) == 0)
            bits |= 0x7F800000;  // infinities and NaNs
        else if (Below(4) == 0)
            bits &= 0x807FFFFF;  // zeros and denormals
        return std::bit_cast<float>(bits);
    }

private:
    static Extended80 Raw(std::uint64_t signAndExponent, std::uint64_t significand)
    {
        return Extended80::FromBits(static_cast<std::uint16_t>(signAndExponent), significand);
    }

    static int Clamp(int exponent) { return exponent < 0 ? 0 : exponent > 0x7FFE ? 0x7FFE : exponent; }

    std::uint64_t AnySign() { return Below(2) == 0 ? 0 : Extended80::kSignMask; }

    // Random significands with runs of ones and zeros, which carry and
    // cancel more than uniform bits.
    std::uint64_t Significand()
    {
        std::uint64_t bits = Bits();
        switch (Below(4)) {
        case 0: bits |= ~std::uint64_t{0} >> Below(64); break;
        case 1: bits &= ~(~std::uint64_t{0} >> Below(64)); break;
        default: break;
        }
        return bits | Extended80::kIntegerBit;
    }

    Extended80 Normal(int exponent)
    {
        const std::uint64_t high = AnySign() | static_cast<std::uint64_t>(exponent);
        return Raw(high, Significand());
    }

    // At most 33 significant bits: products of two have at most 66, so they
    // hit exact ties at the 64th bit.
    Extended80 Few(int exponent)
    {
        const std::uint64_t top = (Bits() >> 31) | (std::uint64_t{1} << 32);
        const std::uint64_t high = AnySign() | static_cast<std::uint64_t>(exponent);
        return Raw(high, top << 31);
    }

    Extended80 NaN()
    {
        std::uint64_t fraction = Bits() & Extended80::kFractionMask;
        if (Below(2) == 0)
            fraction &= Extended80::kQuietBit | 0xFF;  // short payloads, equal ones likely
        if (fraction == 0)
            fraction = 1;  // not the infinity
        return Raw(AnySign() | 0x7FFF, Extended80::kIntegerBit | fraction);
    }

    // A NaN with the same significand as first, or the first made quiet or
    // signalling, for the choice between two NaNs.
    Extended80 NaN(const Extended80& first)
    {
        if (first.Classify() != Extended80::Kind::NaN)
            return NaN();
        std::uint64_t significand = first.significand;
        if (Below(2) == 0)
            significand ^= Extended80::kQuietBit;
        if ((significand & Extended80::kFractionMask) == 0)
            significand |= 1;
        return Raw(AnySign() | 0x7FFF, significand);
    }

    // Encodings the x87 does not support: unnormals, pseudo-infinities,
    // pseudo-NaNs.
    Extended80 Unsupported()
    {
        const std::uint64_t significand = Bits() & Extended80::kFractionMask;
        if (Below(2) == 0) {
            const std::uint64_t high = AnySign() | 0x7FFF;
            return Raw(high, Below(2) == 0 ? 0 : significand);
        }
        const std::uint64_t high = AnySign() | static_cast<std::uint64_t>(1 + Below(0x7FFE));
        return Raw(high, significand >> Below(64));
    }

    std::mt19937_64 random_;
};
