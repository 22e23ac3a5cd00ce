// Scaling by a power of ten with the three tables of PowersOfTen.h. A factor
// 10^0 = 1 is skipped: multiplying or dividing by 1 changes nothing.

#include "calculator/PowersOfTen.h"

Extended80 ScaleByPowerOfTen(Extended80 y, std::int64_t power, FloatFlags& flags)
{
    if (power == 0)
        return y;
    const std::uint64_t magnitude =
        power < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(power) : static_cast<std::uint64_t>(power);
    if (magnitude >= static_cast<std::uint64_t>(kScaleLimit)) {
        if (power < 0)
            return Extended80();
        flags.Raise(FloatFlags::kOverflow);
        return Extended80::Infinity();
    }

    // Below kScaleLimit: every index fits a size_t of 32 bits as well.
    const auto units = static_cast<std::size_t>(magnitude % 32);
    const auto thirtyTwos = static_cast<std::size_t>((magnitude / 32) % 16);
    const auto fiveTwelves = static_cast<std::size_t>(magnitude / 512);
    if (power > 0) {
        if (units != 0)
            y = Multiply(y, kPowersOfTen[units], flags);
        if (thirtyTwos != 0)
            y = Multiply(y, kPowersOfTenBy32[thirtyTwos], flags);
        if (fiveTwelves != 0)
            y = Multiply(y, kPowersOfTenBy512[fiveTwelves], flags);
    } else {
        if (units != 0)
            y = Divide(y, kPowersOfTen[units], flags);
        if (thirtyTwos != 0)
            y = Divide(y, kPowersOfTenBy32[thirtyTwos], flags);
        if (fiveTwelves != 0)
            y = Divide(y, kPowersOfTenBy512[fiveTwelves], flags);
    }
    return y;
}
