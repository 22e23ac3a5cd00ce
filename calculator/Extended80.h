#pragma once
// The 80-bit extended format (IEEE 754 double-extended: sign, 15-bit biased
// exponent, 64-bit significand with its explicit leading bit) and its
// arithmetic, computed with integers: add, subtract, multiply, divide,
// compare, negate, and the conversions from and to single precision and from
// integers. Each gives, bit for bit, what an x87 unit gives at 64-bit
// precision, rounding to nearest with ties to even and every fault masked:
// denormal results, infinities on overflow, the unit's default NaN for an
// invalid operation and its choice between two NaN operands. Depends on no
// floating-point unit, control word or byte order; float is only read and
// written as its IEEE 754 single bits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The faults an operation raised, as the x87 status word flags them. Only
// the three that stop a calculation are kept: invalid operation, division by
// zero and overflow (underflow, denormal operands and inexact results are no
// faults here). Operations add their faults to what the flags hold.
struct FloatFlags {
    static constexpr std::uint8_t kInvalid = 0x01;
    static constexpr std::uint8_t kZeroDivide = 0x04;
    static constexpr std::uint8_t kOverflow = 0x08;

    std::uint8_t bits = 0;

    bool Invalid() const { return (bits & kInvalid) != 0; }
    bool ZeroDivide() const { return (bits & kZeroDivide) != 0; }
    bool Overflow() const { return (bits & kOverflow) != 0; }
    void Raise(std::uint8_t flag) { bits = static_cast<std::uint8_t>(bits | flag); }

    friend bool operator==(const FloatFlags&, const FloatFlags&) = default;
};

struct Extended80 {
    // Sign and biased exponent share the upper 16 bits: 1.0 is 0x3FFF with
    // significand 0x8000000000000000, so the bias is 0x3FFF = 16383.
    static constexpr std::uint16_t kSignMask = 0x8000;
    static constexpr std::uint16_t kExponentMask = 0x7FFF;
    static constexpr int kExponentBias = 16383;
    // Biased exponent 0x7FFF: infinities and NaNs.
    static constexpr int kSpecialExponent = 0x7FFF;
    // The leading significand bit is stored, unlike in single and double.
    static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kFractionMask = kIntegerBit - 1;
    // Set in quiet NaNs, clear in signalling ones.
    static constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
    // A normal value is significand * 2^(biased exponent - kExponentBias - 63);
    // a denormal (biased exponent 0) is significand * 2^(1 - kExponentBias - 63).
    static constexpr int kSignificandBits = 64;

    enum class Kind {
        Zero,      // exponent 0, significand 0
        Denormal,  // exponent 0, significand not 0 (pseudo-denormals included)
        Normal,    // exponent 1 to 0x7FFE, leading bit set
        Unnormal,  // exponent 1 to 0x7FFE, leading bit clear: unsupported by the x87
        Infinity,  // exponent 0x7FFF, significand 0x8000000000000000
        NaN,       // exponent 0x7FFF, anything else (pseudo-infinities and pseudo-NaNs included)
    };

    std::uint16_t signAndExponent = 0;
    std::uint64_t significand = 0;

    static constexpr Extended80 FromBits(std::uint16_t signAndExponent, std::uint64_t significand)
    {
        Extended80 value;
        value.signAndExponent = signAndExponent;
        value.significand = significand;
        return value;
    }

    // significand * 2^power for a significand with its leading bit set and a
    // result in the normal range: the form constant tables are written in.
    static constexpr Extended80 FromScaledSignificand(std::uint64_t significand, int power)
    {
        return FromBits(static_cast<std::uint16_t>(power + kSignificandBits - 1 + kExponentBias), significand);
    }

    static constexpr Extended80 Infinity(bool negative = false)
    {
        return FromBits(static_cast<std::uint16_t>(kSpecialExponent | (negative ? kSignMask : 0)), kIntegerBit);
    }

    // The x87's default NaN ("real indefinite"), the result of an invalid
    // operation on operands that are no NaNs: negative, quiet, fraction 0.
    static constexpr Extended80 DefaultNaN()
    {
        return FromBits(static_cast<std::uint16_t>(kSpecialExponent | kSignMask), kIntegerBit | kQuietBit);
    }

    static constexpr Extended80 Largest() { return FromBits(kSpecialExponent - 1, ~std::uint64_t{0}); }

    // Exact: every 64-bit integer has a 64-bit significand.
    static Extended80 FromUnsigned(std::uint64_t value);
    static Extended80 FromInteger(std::int64_t value);

    // Exact for every value; a signalling NaN becomes quiet and raises invalid.
    static Extended80 FromSingle(float value, FloatFlags& flags);

    bool Negative() const { return (signAndExponent & kSignMask) != 0; }
    int BiasedExponent() const { return signAndExponent & kExponentMask; }
    Kind Classify() const;

    // The sign bit flipped, whatever the value (as the x87's change of sign).
    constexpr Extended80 Negated() const
    {
        return FromBits(static_cast<std::uint16_t>(signAndExponent ^ kSignMask), significand);
    }
    // The sign bit cleared.
    constexpr Extended80 Magnitude() const
    {
        return FromBits(static_cast<std::uint16_t>(signAndExponent & kExponentMask), significand);
    }

    // "3fff8000000000000000" for 1.0: 4 digits for sign and biased exponent,
    // then 16 for the significand, lowercase.
    std::string ToHex20() const;
    // Exactly 20 lowercase hex digits; anything else gives nothing.
    static std::optional<Extended80> FromHex20(std::string_view text);

    // The same bits (not the same value: +0 and -0 differ, a NaN equals
    // itself).
    friend bool operator==(const Extended80&, const Extended80&) = default;
};

// The arithmetic. Each operation adds its faults to `flags`; a caller to whom
// they do not matter passes flags it then ignores (the faults stay masked).
// Unsupported operands, as the x87 manuals name the encodings the unit
// refuses (unnormals, pseudo-infinities and pseudo-NaNs), are invalid and
// give the default NaN; signalling NaNs are invalid and come back quiet; of
// two NaNs the result is the quiet one, else the one with the larger
// significand, else the positive one.
Extended80 Add(Extended80 a, Extended80 b, FloatFlags& flags);
Extended80 Subtract(Extended80 a, Extended80 b, FloatFlags& flags);
Extended80 Multiply(Extended80 a, Extended80 b, FloatFlags& flags);
Extended80 Divide(Extended80 dividend, Extended80 divisor, FloatFlags& flags);

// The order of two values, as the x87's unordered compare gives it: -0 and
// +0 are equal; a NaN or an unsupported operand is unordered with
// everything, and only signalling NaNs and unsupported operands raise
// invalid.
enum class Ordering { Less, Equal, Greater, Unordered };
Ordering Compare(Extended80 a, Extended80 b, FloatFlags& flags);

// Rounded to single precision, to nearest, ties to even, as a store to a
// 32-bit memory operand does: overflow gives an infinity (and raises
// overflow), values below the single range a single denormal or zero; a NaN
// keeps its sign and the top of its fraction, made quiet.
float ToSingle(Extended80 value, FloatFlags& flags);
