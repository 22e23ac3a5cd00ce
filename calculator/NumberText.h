#pragma once
// The conversions between display text and extended values (TextToNumber,
// NumberToText) and of integers to text (IntegerToText), with every digit
// fixed by the rules below. The decimal separator is always a parameter; no
// locale is read here.
//
// Each conversion is a pipeline of named steps with a plain struct between
// them, so that tests can check each step:
//   TextToNumber: ReadDecimalText -> ScaleByPowerOfTen -> reject on the flags
//   NumberToText: ToDecimal18 -> RoundTo15Digits -> LayOutNumber

#include "calculator/Exception.h"
#include "calculator/Extended80.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ---- Text to number ----

// A text read by the accepted form: its digits as one accumulator (each digit
// d makes it accumulator * 10, rounded, then + d, rounded: exact up to 19
// digits, "99999999999999999999" gives 10^20) and the power of ten that scales
// it (the exponent read minus the count of fraction digits: "1.25E3" is 125
// and 1). When the digits overflowed, the accumulator is infinite and flags
// holds the overflow.
struct DecimalText {
    bool negative = false;
    Extended80 accumulator;
    std::int64_t powerOfTen = 0;
    FloatFlags flags;
};

// Reads the accepted form, left to right, with S the separator:
//   blanks (spaces only), optional "+" or "-", digits, optional S and digits,
//   optional "E" or "e" with optional "+" or "-" and digits, blanks, the end.
// At least one digit or S: "", "+", "E5" are refused, ".", "-.", "5.", ".5"
// are read. Exponent digits are read until the value reaches 500 or more; a
// digit after that stays unread, so "1E0500" and "1E4999" are read while
// "1E5000" and "1E15555" are refused. "1E", "1e-" read as 1.
// Gives nothing for a refused text.
std::optional<DecimalText> ReadDecimalText(std::string_view text, char separator);

// The extended value of text, or EConvertError "'TEXT' is not a valid floating
// point value" with the whole text, blanks kept:
//   "  12  " -> 12, "0.1E1" -> 1, "0.1" -> 1 / 10 rounded once,
//   "1E-4999" -> 0 (underflow is no failure), "-." -> -0,
//   "1E4933" -> EConvertError (beyond the extended range), "1,5" with "."
//   -> EConvertError.
// Computes in Extended80, so the result depends on no floating-point state
// of the caller, which it leaves as it was.
Extended80 TextToNumber(std::string_view text, char separator);

// ---- Number to text ----

// A finite, non-zero magnitude to 18 significant digits: about
// 0.digits * 10^exponent, with 10^17 <= digits < 10^18. The magnitude is
// scaled by 10^(18 - E), E its exact decimal exponent, and rounded to an
// integer, ties to even; a rounding that carries to 10^18 gives 10^17 and
// exponent E + 1. Only for positive normal values.
struct Decimal18 {
    std::uint64_t digits = 0;
    int exponent = 0;
};
Decimal18 ToDecimal18(Extended80 magnitude);

// Up to 15 significant digits, without trailing zeros: the value is
// 0.digits * 10^exponent ("25" and 1 for 2.5).
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// The 18 digits rounded to 15 on the 16th digit alone, 5 or more rounding up
// (so 100000000000000500 rounds up, ties away from zero), carrying through
// nines ("999999999999999500" gives "1" and exponent + 1); trailing zeros
// removed.
DecimalDigits RoundTo15Digits(Decimal18 decimal, bool negative);

// The text of a rounded number. Scientific form when the exponent E is above
// 15 or below -3 ("1E15", "1.5E-5", "-1.23456789012345E-4000"); otherwise
// fixed, padded with zeros ("100000000000000", "0.0001", "2.5").
std::string LayOutNumber(const DecimalDigits& number, char separator);

// The displayed text of a value, general format with 15 significant digits:
//   5 -> "5", -1234.5 -> "-1234.5", 1 / 3 -> "0.333333333333333",
//   1E15 -> "1E15", 0.00001 -> "1E-5", 2.5 with "," -> "2,5".
// Zeros of either sign and denormals give "0"; infinities "INF" and "-INF";
// NaNs "NAN" without sign, as do unnormals (bit patterns with the leading
// significand bit clear, operands the x87 does not support). Never fails.
std::string NumberToText(Extended80 value, char separator);

// ---- Integer to text ----

// Decimal, "-" for negative values, no leading zeros, no grouping: 0 -> "0",
// 59 -> "59", -5 -> "-5".
std::string IntegerToText(std::int32_t value);
