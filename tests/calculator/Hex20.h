#pragma once
// Extended values written and read as their 20 hex digits in test tables.

#include "calculator/Extended80.h"

#include <stdexcept>
#include <string>
#include <string_view>

inline std::string Hex20(long double value)
{
    return ExtendedBits::Of(value).ToHex20();
}

inline long double FromHex20(std::string_view hex)
{
    const std::optional<ExtendedBits> bits = ExtendedBits::FromHex20(hex);
    if (!bits)
        throw std::invalid_argument("not 20 lowercase hex digits: " + std::string(hex));
    return bits->Value();
}
