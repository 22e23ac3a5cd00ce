// Bits of the 80-bit extended format: the value occupies the first ten bytes
// of a long double in memory, significand first (little-endian), then sign and
// exponent; the rest is padding.

#include "calculator/Extended80.h"

#include <cstring>

namespace {

constexpr std::size_t kValueBytes = 10;
constexpr std::size_t kHexDigits = 20;
constexpr char kHexDigitChars[] = "0123456789abcdef";

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

static_assert(sizeof(long double) >= kValueBytes);

ExtendedBits ExtendedBits::Of(long double value)
{
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    ExtendedBits bits;
    std::memcpy(&bits.significand, bytes, sizeof bits.significand);
    std::memcpy(&bits.signAndExponent, bytes + sizeof bits.significand, sizeof bits.signAndExponent);
    return bits;
}

long double ExtendedBits::Value() const
{
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + sizeof significand, &signAndExponent, sizeof signAndExponent);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

ExtendedBits::Kind ExtendedBits::Classify() const
{
    const int exponent = BiasedExponent();
    if (exponent == 0)
        return significand == 0 ? Kind::Zero : Kind::Denormal;
    if (exponent == kSpecialExponent)
        return significand == kIntegerBit ? Kind::Infinity : Kind::NaN;
    return (significand & kIntegerBit) != 0 ? Kind::Normal : Kind::Unnormal;
}

std::string ExtendedBits::ToHex20() const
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

std::optional<ExtendedBits> ExtendedBits::FromHex20(std::string_view text)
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
    ExtendedBits bits;
    bits.signAndExponent = static_cast<std::uint16_t>(high);
    bits.significand = low;
    return bits;
}
