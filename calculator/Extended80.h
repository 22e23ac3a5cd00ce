#pragma once
// The 80-bit x87 extended format as bits: sign, biased exponent and the 64-bit
// significand with its explicit leading bit, classified and written as 20 hex
// digits. Does no arithmetic and no decimal conversion.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#if !(defined(__x86_64__) || defined(__i386__))
#error "The calculator computes in the x87 80-bit extended format, which this target does not have."
#endif

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381 &&
                  std::numeric_limits<long double>::has_denorm == std::denorm_present,
              "long double must be the x87 80-bit extended format (build without -mlong-double-64/128)");

struct ExtendedBits {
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
    // A normal value is significand * 2^(biased exponent - kExponentBias - 63).
    static constexpr int kSignificandBits = 64;

    enum class Kind {
        Zero,      // exponent 0, significand 0
        Denormal,  // exponent 0, significand not 0 (pseudo-denormals included)
        Normal,    // exponent 1 to 0x7FFE, leading bit set
        Unnormal,  // exponent 1 to 0x7FFE, leading bit clear: no value the x87 accepts
        Infinity,  // exponent 0x7FFF, significand 0x8000000000000000
        NaN,       // exponent 0x7FFF, anything else (pseudo-infinities and pseudo-NaNs included)
    };

    std::uint16_t signAndExponent = 0;
    std::uint64_t significand = 0;

    static ExtendedBits Of(long double value);
    long double Value() const;

    bool Negative() const { return (signAndExponent & kSignMask) != 0; }
    int BiasedExponent() const { return signAndExponent & kExponentMask; }
    Kind Classify() const;

    // "3fff8000000000000000" for 1.0: 4 digits for sign and biased exponent,
    // then 16 for the significand, lowercase.
    std::string ToHex20() const;
    // Exactly 20 lowercase hex digits; anything else gives nothing.
    static std::optional<ExtendedBits> FromHex20(std::string_view text);

    friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};
