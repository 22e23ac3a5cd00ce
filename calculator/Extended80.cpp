// The extended arithmetic on integers. Finite operands are unpacked to a
// significand and an exponent, the exact result (or enough of it: 128 bits,
// the lowest of them set when anything nonzero lies below) is formed, and one
// routine rounds it to a format, Round, for the extended results
// (RoundAndPack, which also makes denormals and overflows) and for the store
// to single precision alike. Special operands (zeros, infinities, NaNs and
// the encodings the x87 does not support) are settled before that.

#include "calculator/Extended80.h"

#include "calculator/WideInteger.h"

#include <bit>
#include <limits>
#include <utility>

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == sizeof(std::uint32_t),
              "float must be IEEE 754 single precision");

namespace {

constexpr std::size_t kHexDigits = 20;
constexpr char kHexDigitChars[] = "0123456789abcdef";
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

// The IEEE 754 single format: sign, 8-bit exponent biased by 127, 23 stored
// fraction bits below an implicit leading bit; exponent 0xFF for infinities
// and NaNs.
constexpr int kSingleBias = 127;
constexpr int kSingleFractionBits = 23;
constexpr std::uint32_t kSingleFraction = (std::uint32_t{1} << kSingleFractionBits) - 1;
constexpr std::uint32_t kSingleExponentField = 0xFF;

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::uint16_t SignBits(bool negative)
{
    return negative ? Extended80::kSignMask : std::uint16_t{0};
}

Extended80 Zero(bool negative)
{
    return Extended80::FromBits(SignBits(negative), 0);
}

// ---- Operand classes of the arithmetic ----

// Normal: biased exponent 1 to 0x7FFE and the leading bit set. Operations on
// two normal operands go straight to the finite computation.
bool IsNormal(const Extended80& value)
{
    const unsigned exponent = static_cast<unsigned>(value.BiasedExponent());
    return exponent - 1 < Extended80::kSpecialExponent - 1 && (value.significand & Extended80::kIntegerBit) != 0;
}

// Unsupported, as the x87 manuals name the encodings the unit does not take
// as operands.
bool IsUnsupported(const Extended80& value)
{
    const Extended80::Kind kind = value.Classify();
    if (kind == Extended80::Kind::Unnormal)
        return true;
    // Exponent 0x7FFF with the leading bit clear: pseudo-infinity, pseudo-NaN.
    return kind == Extended80::Kind::NaN && (value.significand & Extended80::kIntegerBit) == 0;
}

bool IsNaN(const Extended80& value)
{
    return value.Classify() == Extended80::Kind::NaN;
}

bool IsZero(const Extended80& value)
{
    return value.Classify() == Extended80::Kind::Zero;
}

bool IsInfinity(const Extended80& value)
{
    return value.Classify() == Extended80::Kind::Infinity;
}

bool IsSignallingNaN(const Extended80& value)
{
    return IsNaN(value) && (value.significand & Extended80::kQuietBit) == 0;
}

Extended80 Quieted(Extended80 value)
{
    value.significand |= Extended80::kQuietBit;
    return value;
}

// The result when an operand is unsupported or a NaN, or nothing. An
// unsupported operand makes the default NaN; a signalling NaN raises invalid; of two
// NaNs the quiet one wins over a signalling one, else the larger
// significand, and on equal significands the positive one.
std::optional<Extended80> SpecialOperands(const Extended80& a, const Extended80& b, FloatFlags& flags)
{
    if (IsUnsupported(a) || IsUnsupported(b)) {
        flags.Raise(FloatFlags::kInvalid);
        return Extended80::DefaultNaN();
    }
    const bool aNaN = IsNaN(a);
    const bool bNaN = IsNaN(b);
    if (!aNaN && !bNaN)
        return std::nullopt;
    if (IsSignallingNaN(a) || IsSignallingNaN(b))
        flags.Raise(FloatFlags::kInvalid);
    if (!bNaN)
        return Quieted(a);
    if (!aNaN)
        return Quieted(b);
    const bool aQuiet = (a.significand & Extended80::kQuietBit) != 0;
    const bool bQuiet = (b.significand & Extended80::kQuietBit) != 0;
    if (aQuiet != bQuiet)
        return aQuiet ? a : Quieted(b);
    if (a.significand != b.significand)
        return Quieted(b.significand > a.significand ? b : a);
    return Quieted(a.Negative() ? b : a);
}

// ---- Finite values ----

// A finite nonzero value as significand * 2^(exponent - bias - 63). Denormals
// use exponent 1, the scale of their encoding; Normalize moves the leading
// bit to the top.
struct Unpacked {
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
};

Unpacked Unpack(const Extended80& value)
{
    const int exponent = value.BiasedExponent();
    return Unpacked{value.Negative(), exponent == 0 ? 1 : exponent, value.significand};
}

Unpacked Normalize(Unpacked value)
{
    const int shift = std::countl_zero(value.significand);
    value.significand <<= shift;
    value.exponent -= shift;
    return value;
}

// A 128-bit significand shifted right, with every bit shifted out ORed into
// the lowest bit ("jamming"), so that rounding still sees that it was there.
void ShiftRightJamming(std::uint64_t& high, std::uint64_t& low, int shift)
{
    if (shift <= 0)
        return;
    if (shift >= 128) {
        low = (high | low) != 0 ? 1 : 0;
        high = 0;
    } else if (shift >= 64) {
        const int rest = shift - 64;
        const std::uint64_t lost = rest == 0 ? low : (high << (64 - rest)) | low;
        low = (high >> rest) | (lost != 0 ? 1 : 0);
        high = 0;
    } else {
        const std::uint64_t lost = low << (64 - shift);
        low = (high << (64 - shift)) | (low >> shift) | (lost != 0 ? 1 : 0);
        high >>= shift;
    }
}

// A binary format as rounding sees it: the bits of its significand, the
// leading one included, and the biased exponent of its infinities and NaNs.
// Biased exponent 0 holds the denormals, on the scale of exponent 1.
struct BinaryFormat {
    int significandBits;
    int specialExponent;
};

constexpr BinaryFormat kExtendedFormat{Extended80::kSignificandBits, Extended80::kSpecialExponent};
constexpr BinaryFormat kSingleFormat{kSingleFractionBits + 1, static_cast<int>(kSingleExponentField)};

// A rounded significand, right-aligned (the leading bit of a normal one at
// bit significandBits - 1), with its biased exponent: 0 for a denormal, the
// format's specialExponent or more when the value overflowed.
struct Rounded {
    int exponent = 0;
    std::uint64_t significand = 0;
};

// The one rounding rule: (high * 2^64 + low), high with its top bit set and
// the biased exponent of that top bit, rounded to the format's significand,
// to nearest, ties to even; below the normal range the quantum stays that of
// the smallest normal, so fewer bits are kept (a denormal or zero).
Rounded Round(const BinaryFormat& format, int exponent, std::uint64_t high, std::uint64_t low)
{
    int shift = Extended80::kSignificandBits - format.significandBits;
    if (exponent <= 0) {
        shift += 1 - exponent;
        exponent = 0;
    }
    // The kept bits end up in high, the dropped ones at the top of low.
    ShiftRightJamming(high, low, shift);
    const std::uint64_t leadingBit = std::uint64_t{1} << (format.significandBits - 1);
    if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
        ++high;
        // Carried past the leading bit: the next power of two. (For the
        // extended format that is 2^64, which the 64 bits hold as 0.)
        if (high == leadingBit << 1) {
            high = leadingBit;
            ++exponent;
        } else if (exponent == 0 && high == leadingBit) {
            exponent = 1;  // a denormal rounded up to the smallest normal value
        }
    }
    return Rounded{exponent, high};
}

// Rounds (high * 2^64 + low) * 2^(exponent - bias - 127) to the extended
// format. A result beyond the largest finite value becomes an infinity and
// raises overflow.
Extended80 RoundAndPack(bool negative, int exponent, std::uint64_t high, std::uint64_t low, FloatFlags& flags)
{
    const Rounded rounded = Round(kExtendedFormat, exponent, high, low);
    if (rounded.exponent >= Extended80::kSpecialExponent) {
        flags.Raise(FloatFlags::kOverflow);
        return Extended80::Infinity(negative);
    }
    return Extended80::FromBits(static_cast<std::uint16_t>(SignBits(negative) | rounded.exponent),
                                rounded.significand);
}

// A normalized 64-bit significand: exact unless the exponent is below the
// normal range, where it becomes a denormal (also exact in the additions and
// the conversions that use it).
Extended80 Pack(const Unpacked& value, FloatFlags& flags)
{
    return RoundAndPack(value.negative, value.exponent, value.significand, 0, flags);
}

Extended80 AddFinite(Unpacked x, Unpacked y, FloatFlags& flags)
{
    // x has the larger magnitude.
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand))
        std::swap(x, y);
    // x's significand over 128 bits is (x, 0); y's is shifted to x's scale.
    std::uint64_t otherHigh = y.significand;
    std::uint64_t otherLow = 0;
    ShiftRightJamming(otherHigh, otherLow, x.exponent - y.exponent);
    std::uint64_t high = x.significand;
    std::uint64_t low = 0;
    int exponent = x.exponent;

    if (x.negative == y.negative) {
        low = otherLow;
        high += otherHigh;
        if (high < otherHigh) {  // carried out of the top bit
            ShiftRightJamming(high, low, 1);
            high |= kHalf;
            ++exponent;
        }
    } else {
        low = std::uint64_t{0} - otherLow;
        high -= otherHigh + (otherLow != 0 ? 1 : 0);
        if (high == 0 && low == 0)
            return Zero(false);  // exact cancellation is +0 when rounding to nearest
    }
    // Bring the leading bit to the top. More than one place only where no
    // bit was shifted out before, so the shift is exact.
    const int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
    if (shift >= 64) {
        high = low << (shift - 64);
        low = 0;
    } else if (shift > 0) {
        high = (high << shift) | (low >> (64 - shift));
        low <<= shift;
    }
    exponent -= shift;
    return RoundAndPack(x.negative, exponent, high, low, flags);
}

// Two finite nonzero values with normalized significands.
Extended80 MultiplyFinite(const Unpacked& x, const Unpacked& y, FloatFlags& flags)
{
    const bool negative = x.negative != y.negative;
    wide::Wide product = wide::Multiply(x.significand, y.significand);
    // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
    int exponent = x.exponent + y.exponent - Extended80::kExponentBias + 1;
    if ((product.high & kHalf) == 0) {
        product.high = (product.high << 1) | (product.low >> 63);
        product.low <<= 1;
        --exponent;
    }
    return RoundAndPack(negative, exponent, product.high, product.low, flags);
}

Extended80 DivideFinite(const Unpacked& x, const Unpacked& y, FloatFlags& flags)
{
    const bool negative = x.negative != y.negative;
    // The quotient of the significands scaled to [2^63, 2^64): x * 2^64 / y
    // when x < y, x * 2^63 / y otherwise.
    int exponent = x.exponent - y.exponent + Extended80::kExponentBias;
    std::uint64_t high = x.significand;
    std::uint64_t low = 0;
    if (x.significand >= y.significand) {
        low = high << 63;
        high >>= 1;
    } else {
        --exponent;
    }
    std::uint64_t remainder = 0;
    const std::uint64_t quotient = wide::Divide(high, low, y.significand, remainder);
    // What the remainder adds below the quotient: half, above or below half.
    std::uint64_t below = 0;
    if (remainder != 0) {
        const std::uint64_t rest = y.significand - remainder;
        below = remainder > rest ? kHalf | 1 : remainder == rest ? kHalf : 1;
    }
    return RoundAndPack(negative, exponent, quotient, below, flags);
}

Extended80 AddSigned(Extended80 a, Extended80 b, FloatFlags& flags)
{
    if (IsNormal(a) && IsNormal(b))
        return AddFinite(Unpack(a), Unpack(b), flags);
    if (const std::optional<Extended80> special = SpecialOperands(a, b, flags))
        return *special;
    const Extended80::Kind aKind = a.Classify();
    const Extended80::Kind bKind = b.Classify();
    if (aKind == Extended80::Kind::Infinity || bKind == Extended80::Kind::Infinity) {
        if (aKind == bKind && a.Negative() != b.Negative()) {
            flags.Raise(FloatFlags::kInvalid);
            return Extended80::DefaultNaN();
        }
        return aKind == Extended80::Kind::Infinity ? a : b;
    }
    if (aKind == Extended80::Kind::Zero && bKind == Extended80::Kind::Zero)
        return Zero(a.Negative() && b.Negative());
    if (aKind == Extended80::Kind::Zero)
        return Pack(Normalize(Unpack(b)), flags);
    if (bKind == Extended80::Kind::Zero)
        return Pack(Normalize(Unpack(a)), flags);
    return AddFinite(Unpack(a), Unpack(b), flags);
}

}  // namespace

Extended80::Kind Extended80::Classify() const
{
    const int exponent = BiasedExponent();
    if (exponent == 0)
        return significand == 0 ? Kind::Zero : Kind::Denormal;
    if (exponent == kSpecialExponent)
        return significand == kIntegerBit ? Kind::Infinity : Kind::NaN;
    return (significand & kIntegerBit) != 0 ? Kind::Normal : Kind::Unnormal;
}

Extended80 Extended80::FromUnsigned(std::uint64_t value)
{
    if (value == 0)
        return Extended80();
    const int shift = std::countl_zero(value);
    return FromBits(static_cast<std::uint16_t>(kExponentBias + kSignificandBits - 1 - shift), value << shift);
}

Extended80 Extended80::FromInteger(std::int64_t value)
{
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const Extended80 result = FromUnsigned(magnitude);
    return value < 0 ? result.Negated() : result;
}

Extended80 Extended80::FromSingle(float value, FloatFlags& flags)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const auto exponent = static_cast<int>((bits >> kSingleFractionBits) & 0xFF);
    const std::uint64_t fraction = bits & kSingleFraction;
    const int shift = kSignificandBits - 1 - kSingleFractionBits;  // fraction bits to the extended's place

    if (exponent == 0xFF) {
        if (fraction == 0)
            return Infinity(negative);
        Extended80 nan = FromBits(static_cast<std::uint16_t>(SignBits(negative) | kSpecialExponent),
                                  kIntegerBit | (fraction << shift));
        if ((nan.significand & kQuietBit) == 0) {
            flags.Raise(FloatFlags::kInvalid);
            nan.significand |= kQuietBit;
        }
        return nan;
    }
    if (exponent == 0) {
        if (fraction == 0)
            return Zero(negative);
        // fraction * 2^(1 - 127 - 23), normalized; always a normal extended value.
        const Unpacked denormal{negative, 1 - kSingleBias + kExponentBias, fraction << shift};
        return Pack(Normalize(denormal), flags);
    }
    return FromBits(static_cast<std::uint16_t>(SignBits(negative) | (exponent - kSingleBias + kExponentBias)),
                    kIntegerBit | (fraction << shift));
}

std::string Extended80::ToHex20() const
{
    std::string text(kHexDigits, '0');
    std::uint64_t low = significand;
    for (std::size_t i = kHexDigits; i-- > 4;) {
        text[i] = kHexDigitChars[low & 0xF];
        low >>= 4;
    }
    unsigned high = signAndExponent;
    for (std::size_t i = 4; i-- > 0;) {
        text[i] = kHexDigitChars[high & 0xF];
        high >>= 4;
    }
    return text;
}

std::optional<Extended80> Extended80::FromHex20(std::string_view text)
{
    if (text.size() != kHexDigits)
        return std::nullopt;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < kHexDigits; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        std::uint64_t& part = i < 4 ? high : low;
        part = (part << 4) | static_cast<std::uint64_t>(digit);
    }
    return FromBits(static_cast<std::uint16_t>(high), low);
}

Extended80 Add(Extended80 a, Extended80 b, FloatFlags& flags)
{
    return AddSigned(a, b, flags);
}

Extended80 Subtract(Extended80 a, Extended80 b, FloatFlags& flags)
{
    // a - b is a + (-b), except that a NaN b keeps its sign. (Where a is a
    // NaN or an operand is unsupported, b's sign does not show.)
    return AddSigned(a, IsNaN(b) ? b : b.Negated(), flags);
}

Extended80 Multiply(Extended80 a, Extended80 b, FloatFlags& flags)
{
    if (IsNormal(a) && IsNormal(b))
        return MultiplyFinite(Unpack(a), Unpack(b), flags);
    if (const std::optional<Extended80> special = SpecialOperands(a, b, flags))
        return *special;
    // Left: zeros, denormals, normal values and infinities.
    const bool negative = a.Negative() != b.Negative();
    const bool zero = IsZero(a) || IsZero(b);
    if (IsInfinity(a) || IsInfinity(b)) {
        if (zero) {  // 0 * inf
            flags.Raise(FloatFlags::kInvalid);
            return Extended80::DefaultNaN();
        }
        return Extended80::Infinity(negative);
    }
    if (zero)
        return Zero(negative);

    return MultiplyFinite(Normalize(Unpack(a)), Normalize(Unpack(b)), flags);
}

Extended80 Divide(Extended80 dividend, Extended80 divisor, FloatFlags& flags)
{
    if (IsNormal(dividend) && IsNormal(divisor))
        return DivideFinite(Unpack(dividend), Unpack(divisor), flags);
    if (const std::optional<Extended80> special = SpecialOperands(dividend, divisor, flags))
        return *special;
    // Left: zeros, denormals, normal values and infinities.
    const bool negative = dividend.Negative() != divisor.Negative();
    if (IsInfinity(dividend)) {
        if (IsInfinity(divisor)) {  // inf / inf
            flags.Raise(FloatFlags::kInvalid);
            return Extended80::DefaultNaN();
        }
        return Extended80::Infinity(negative);  // also inf / 0: no division by zero
    }
    if (IsZero(divisor)) {
        if (IsZero(dividend)) {  // 0 / 0
            flags.Raise(FloatFlags::kInvalid);
            return Extended80::DefaultNaN();
        }
        flags.Raise(FloatFlags::kZeroDivide);
        return Extended80::Infinity(negative);
    }
    if (IsZero(dividend) || IsInfinity(divisor))
        return Zero(negative);

    return DivideFinite(Normalize(Unpack(dividend)), Normalize(Unpack(divisor)), flags);
}

Ordering Compare(Extended80 a, Extended80 b, FloatFlags& flags)
{
    if (IsUnsupported(a) || IsUnsupported(b) || IsSignallingNaN(a) || IsSignallingNaN(b)) {
        flags.Raise(FloatFlags::kInvalid);
        return Ordering::Unordered;
    }
    if (IsNaN(a) || IsNaN(b))
        return Ordering::Unordered;
    const bool aZero = a.Classify() == Extended80::Kind::Zero;
    const bool bZero = b.Classify() == Extended80::Kind::Zero;
    if (aZero && bZero)
        return Ordering::Equal;
    if (a.Negative() != b.Negative())
        return a.Negative() ? Ordering::Less : Ordering::Greater;
    // Same sign: order the magnitudes by exponent (denormals on the scale of
    // exponent 1), then significand, and turn the order round when negative.
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    Ordering magnitude = Ordering::Equal;
    if (x.exponent != y.exponent)
        magnitude = x.exponent < y.exponent ? Ordering::Less : Ordering::Greater;
    else if (x.significand != y.significand)
        magnitude = x.significand < y.significand ? Ordering::Less : Ordering::Greater;
    if (!a.Negative() || magnitude == Ordering::Equal)
        return magnitude;
    return magnitude == Ordering::Less ? Ordering::Greater : Ordering::Less;
}

float ToSingle(Extended80 value, FloatFlags& flags)
{
    constexpr std::uint32_t kSingleQuietBit = std::uint32_t{1} << 22;
    // The bits below a single's 24-bit significand.
    constexpr int kDropped = Extended80::kSignificandBits - 1 - kSingleFractionBits;

    const std::uint32_t sign = value.Negative() ? std::uint32_t{1} << 31 : 0;
    if (IsUnsupported(value)) {
        flags.Raise(FloatFlags::kInvalid);
        return std::bit_cast<float>(std::uint32_t{0xFFC00000});  // the single default NaN
    }
    switch (value.Classify()) {
    case Extended80::Kind::Zero:
        return std::bit_cast<float>(sign);
    case Extended80::Kind::Infinity:
        return std::bit_cast<float>(sign | (kSingleExponentField << kSingleFractionBits));
    case Extended80::Kind::NaN: {
        if ((value.significand & Extended80::kQuietBit) == 0)
            flags.Raise(FloatFlags::kInvalid);
        const auto fraction = static_cast<std::uint32_t>((value.significand & Extended80::kFractionMask) >> kDropped);
        return std::bit_cast<float>(sign | (kSingleExponentField << kSingleFractionBits) | fraction | kSingleQuietBit);
    }
    default:
        break;
    }

    // The biased exponent of the leading bit, on the single's bias.
    const Unpacked x = Normalize(Unpack(value));
    const Rounded rounded = Round(kSingleFormat, x.exponent - Extended80::kExponentBias + kSingleBias, x.significand, 0);
    if (rounded.exponent >= static_cast<int>(kSingleExponentField)) {
        flags.Raise(FloatFlags::kOverflow);
        return std::bit_cast<float>(sign | (kSingleExponentField << kSingleFractionBits));
    }
    const auto fraction = static_cast<std::uint32_t>(rounded.significand) & kSingleFraction;
    return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(rounded.exponent) << kSingleFractionBits) | fraction);
}
