#pragma once
// Extended values written and read as their 20 hex digits in test tables.

#include "calculator/Extended80.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

inline std::string Hex20(const Extended80& value)
{
    return value.ToHex20();
}

inline Extended80 FromHex20(std::string_view hex)
{
    const std::optional<Extended80> value = Extended80::FromHex20(hex);
    if (!value)
        throw std::invalid_argument("not 20 lowercase hex digits: " + std::string(hex));
    return *value;
}

// Small integers for test tables: Int(5) is 5.0.
inline Extended80 Int(std::int64_t value)
{
    return Extended80::FromInteger(value);
}
