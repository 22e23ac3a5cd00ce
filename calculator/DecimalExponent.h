#pragma once
// The exact decimal exponent of a positive normal extended value: how many
// digits stand before its decimal point. Decides values next to a power of
// ten with exact integer arithmetic. Does not scale or round the value.

#include "calculator/Extended80.h"

// The E with 10^(E-1) <= magnitude < 10^E: 1 for 1 to 9.99..., 3 for 123.4,
// 0 for 0.5, -3 for 0.00012; for the nearest extended to 0.1, which is a
// little above 0.1, it is 0. Only for positive normal values.
int DecimalExponent(Extended80 magnitude);
