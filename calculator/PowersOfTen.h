#pragma once
// Scaling an extended value by a power of ten, the way both number
// conversions do it: by at most three powers of ten, each the nearest
// extended value, with one rounding per step. Knows nothing of text.

#include "calculator/Extended80.h"

#include <array>
#include <cstdint>

// Each entry is 10^k rounded to the nearest extended value (ties to even),
// written as its 64-bit significand (leading bit explicit) times a power of
// two. Up to 10^27 they are exact: 10^27 = 5^27 * 2^27 and 5^27 < 2^63.
// Derived with exact integer arithmetic: the significand is the top 64 bits
// of 5^k, rounded on the bits below, and the exponent brings back 2^k and the
// bits shifted out.

// 10^k for k = 0 to 31.
inline constexpr std::array<Extended80, 32> kPowersOfTen = {
    Extended80::FromScaledSignificand(0x8000000000000000, -63),  // 1e0
    Extended80::FromScaledSignificand(0xA000000000000000, -60),  // 1e1
    Extended80::FromScaledSignificand(0xC800000000000000, -57),  // 1e2
    Extended80::FromScaledSignificand(0xFA00000000000000, -54),  // 1e3
    Extended80::FromScaledSignificand(0x9C40000000000000, -50),  // 1e4
    Extended80::FromScaledSignificand(0xC350000000000000, -47),  // 1e5
    Extended80::FromScaledSignificand(0xF424000000000000, -44),  // 1e6
    Extended80::FromScaledSignificand(0x9896800000000000, -40),  // 1e7
    Extended80::FromScaledSignificand(0xBEBC200000000000, -37),  // 1e8
    Extended80::FromScaledSignificand(0xEE6B280000000000, -34),  // 1e9
    Extended80::FromScaledSignificand(0x9502F90000000000, -30),  // 1e10
    Extended80::FromScaledSignificand(0xBA43B74000000000, -27),  // 1e11
    Extended80::FromScaledSignificand(0xE8D4A51000000000, -24),  // 1e12
    Extended80::FromScaledSignificand(0x9184E72A00000000, -20),  // 1e13
    Extended80::FromScaledSignificand(0xB5E620F480000000, -17),  // 1e14
    Extended80::FromScaledSignificand(0xE35FA931A0000000, -14),  // 1e15
    Extended80::FromScaledSignificand(0x8E1BC9BF04000000, -10),  // 1e16
    Extended80::FromScaledSignificand(0xB1A2BC2EC5000000, -7),  // 1e17
    Extended80::FromScaledSignificand(0xDE0B6B3A76400000, -4),  // 1e18
    Extended80::FromScaledSignificand(0x8AC7230489E80000, 0),  // 1e19
    Extended80::FromScaledSignificand(0xAD78EBC5AC620000, 3),  // 1e20
    Extended80::FromScaledSignificand(0xD8D726B7177A8000, 6),  // 1e21
    Extended80::FromScaledSignificand(0x878678326EAC9000, 10),  // 1e22
    Extended80::FromScaledSignificand(0xA968163F0A57B400, 13),  // 1e23
    Extended80::FromScaledSignificand(0xD3C21BCECCEDA100, 16),  // 1e24
    Extended80::FromScaledSignificand(0x84595161401484A0, 20),  // 1e25
    Extended80::FromScaledSignificand(0xA56FA5B99019A5C8, 23),  // 1e26
    Extended80::FromScaledSignificand(0xCECB8F27F4200F3A, 26),  // 1e27
    Extended80::FromScaledSignificand(0x813F3978F8940984, 30),  // 1e28
    Extended80::FromScaledSignificand(0xA18F07D736B90BE5, 33),  // 1e29
    Extended80::FromScaledSignificand(0xC9F2C9CD04674EDF, 36),  // 1e30
    Extended80::FromScaledSignificand(0xFC6F7C4045812296, 39),  // 1e31
};

// 10^(32 * k) for k = 0 to 15.
inline constexpr std::array<Extended80, 16> kPowersOfTenBy32 = {
    Extended80::FromScaledSignificand(0x8000000000000000, -63),  // 1e0
    Extended80::FromScaledSignificand(0x9DC5ADA82B70B59E, 43),  // 1e32
    Extended80::FromScaledSignificand(0xC2781F49FFCFA6D5, 149),  // 1e64
    Extended80::FromScaledSignificand(0xEFB3AB16C59B14A3, 255),  // 1e96
    Extended80::FromScaledSignificand(0x93BA47C980E98CE0, 362),  // 1e128
    Extended80::FromScaledSignificand(0xB616A12B7FE617AA, 468),  // 1e160
    Extended80::FromScaledSignificand(0xE070F78D3927556B, 574),  // 1e192
    Extended80::FromScaledSignificand(0x8A5296FFE33CC930, 681),  // 1e224
    Extended80::FromScaledSignificand(0xAA7EEBFB9DF9DE8E, 787),  // 1e256
    Extended80::FromScaledSignificand(0xD226FC195C6A2F8C, 893),  // 1e288
    Extended80::FromScaledSignificand(0x81842F29F2CCE376, 1000),  // 1e320
    Extended80::FromScaledSignificand(0x9FA42700DB900AD2, 1106),  // 1e352
    Extended80::FromScaledSignificand(0xC4C5E310AEF8AA17, 1212),  // 1e384
    Extended80::FromScaledSignificand(0xF28A9C07E9B09C59, 1318),  // 1e416
    Extended80::FromScaledSignificand(0x957A4AE1EBF7F3D4, 1425),  // 1e448
    Extended80::FromScaledSignificand(0xB83ED8DC0795A262, 1531),  // 1e480
};

// 10^(512 * k) for k = 0 to 9: 9 * 512 = 4608 is the largest multiple below
// kScaleLimit = 5120, and 10^4608 is still inside the extended range
// (about 1.19E4932).
inline constexpr std::array<Extended80, 10> kPowersOfTenBy512 = {
    Extended80::FromScaledSignificand(0x8000000000000000, -63),  // 1e0
    Extended80::FromScaledSignificand(0xE319A0AEA60E91C7, 1637),  // 1e512
    Extended80::FromScaledSignificand(0xC976758681750C17, 3338),  // 1e1024
    Extended80::FromScaledSignificand(0xB2B8353B3993A7E4, 5039),  // 1e1536
    Extended80::FromScaledSignificand(0x9E8B3B5DC53D5DE5, 6740),  // 1e2048
    Extended80::FromScaledSignificand(0x8CA554C020A1F0A6, 8441),  // 1e2560
    Extended80::FromScaledSignificand(0xF9895D25D88B5A8B, 10141),  // 1e3072
    Extended80::FromScaledSignificand(0xDD5DC8A2BF27F3F8, 11842),  // 1e3584
    Extended80::FromScaledSignificand(0xC46052028A20979B, 13543),  // 1e4096
    Extended80::FromScaledSignificand(0xAE3511626ED559F0, 15244),  // 1e4608
};

// From this magnitude of the power on, a scale gives 0 (negative powers) or
// infinity (positive powers) without computing: 5120 = 10 * 512, one past
// the last entry of kPowersOfTenBy512.
inline constexpr std::int64_t kScaleLimit = 5120;

// y * 10^power. With m the magnitude of power: 10^(m mod 32), then
// 10^(32 * ((m / 32) mod 16)), then 10^(512 * (m / 512)), each skipped when
// its exponent is 0; y is multiplied by them in that order for a positive
// power and divided by them in that order for a negative one, each step
// rounded to a 64-bit significand, to nearest.
// power 0 gives y; |power| >= kScaleLimit gives +0 or +infinity (with
// overflow). The faults of the steps are added to flags: overflow when the
// result left the extended range.
// So 1 * 10^-1 is 1 / 10 rounded once (the nearest extended to 0.1), while
// 1 * 10^-33 is (1 / 10) / 10^32, rounded twice.
Extended80 ScaleByPowerOfTen(Extended80 y, std::int64_t power, FloatFlags& flags);
