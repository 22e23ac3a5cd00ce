/*
 * Runs a repeatable stream of operands through whatever arithmetic type is given as the template
 * argument and folds each outcome into one 64-bit hash. The unit is called only through static
 * functions returning small result structs, so another implementation with the same functions can
 * be digested by the same loop. One random generator and one hash live through the whole run, so
 * both the order of draws and the order of hashing are part of the result.
 */
#pragma once
// One number for many operations: a fixed sequence of random operations of
// every kind (RandomOperands, one seed) run through an arithmetic unit, its
// results and fault flags hashed (64-bit FNV-1a). The x87 test checks on x86
// that the x87 itself gives kX87OperationDigest for the sequence, so a CPU
// without an x87 checks the software arithmetic against the hardware's
// answers through that number.

#include "calculator/Extended80.h"
#include "tests/calculator/RandomOperands.h"

#include <bit>
#include <cstdint>

// The x87's digest of OperationDigest(unit, kDigestSeed, kDigestRounds).
inline constexpr std::uint64_t kDigestSeed = 20261215;
inline constexpr int kDigestRounds = 20000;
// Holds only for this seed and round count, and for the present draws in RandomOperands and
// hashing order; changing any of them calls for a new value.
inline constexpr std::uint64_t kX87OperationDigest = 0xaf88415b33d8150c;

enum class BinaryOperation { Add, Subtract, Multiply, Divide };

struct UnitResult {
    Extended80 value;
    FloatFlags flags;
};

struct UnitOrdering {
    Ordering ordering;
    FloatFlags flags;
};

struct UnitSingle {
    std::uint32_t bits;
    FloatFlags flags;
};

// The software arithmetic as a unit.
struct SoftwareUnit {
    static UnitResult Binary(BinaryOperation operation, const Extended80& a, const Extended80& b)
    {
        // A new result for each call, so the flags hashed later belong to this operation alone.
        UnitResult result{};
        switch (operation) {
        case BinaryOperation::Add: result.value = Add(a, b, result.flags); break;
        case BinaryOperation::Subtract: result.value = Subtract(a, b, result.flags); break;
        case BinaryOperation::Multiply: result.value = Multiply(a, b, result.flags); break;
        case BinaryOperation::Divide: result.value = Divide(a, b, result.flags); break;
        }
        return result;
    }

    static UnitOrdering Compare(const Extended80& a, const Extended80& b)
    {
        UnitOrdering result{};
        // The :: is needed: inside the struct the plain name finds this member, not the free
        // function. ToSingle below needs it too.
        result.ordering = ::Compare(a, b, result.flags);
        return result;
    }

    static UnitResult Negate(const Extended80& a) { return UnitResult{a.Negated(), FloatFlags{}}; }

    static UnitSingle ToSingle(const Extended80& a)
    {
        UnitSingle result{};
        result.bits = std::bit_cast<std::uint32_t>(::ToSingle(a, result.flags));
        return result;
    }

    static UnitResult FromSingle(std::uint32_t bits)
    {
        UnitResult result{};
        result.value = Extended80::FromSingle(std::bit_cast<float>(bits), result.flags);
        return result;
    }

    static UnitResult FromInteger(std::int64_t integer) { return UnitResult{Extended80::FromInteger(integer), FloatFlags{}}; }
};

class Fnv1a {
public:
    // Takes the low byte first by shifting, so the hash does not depend on the CPU's byte order:
    // 0x3FFF with 2 bytes feeds FF, then 3F. The product wraps modulo 2^64.
    void Add(std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i) {
            hash_ ^= (value >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3;
        }
    }
    // Feeds the two fields, 10 bytes in all, rather than the object's memory, which may contain
    // padding.
    void Add(const Extended80& value)
    {
        Add(value.signAndExponent, 2);
        Add(value.significand, 8);
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325;
};

template <typename Unit>
std::uint64_t OperationDigest(std::uint64_t seed, int rounds)
{
    RandomOperands random(seed);
    Fnv1a hash;
    for (int i = 0; i < rounds; ++i) {
        for (const BinaryOperation operation : {BinaryOperation::Add, BinaryOperation::Subtract, BinaryOperation::Multiply,
                                                BinaryOperation::Divide}) {
            // Separate statements fix the order of the draws, and the second operand is built from
            // the first.
            const Extended80 a = random.Any();
            const Extended80 b = random.Second(a);
            const UnitResult result = Unit::Binary(operation, a, b);
            hash.Add(result.value);
            hash.Add(result.flags.bits, 1);
        }
        const Extended80 a = random.Any();
        const UnitOrdering ordering = Unit::Compare(a, random.Second(a));
        // Hashes the enumerator's number, so renumbering Ordering changes the digest.
        hash.Add(static_cast<std::uint64_t>(ordering.ordering), 1);
        hash.Add(ordering.flags.bits, 1);
        const UnitSingle single = Unit::ToSingle(random.ForSingle());
        hash.Add(single.bits, 4);
        hash.Add(single.flags.bits, 1);
        const UnitResult widened = Unit::FromSingle(std::bit_cast<std::uint32_t>(random.Single()));
        hash.Add(widened.value);
        hash.Add(widened.flags.bits, 1);
        // For integers and negation only the value enters the hash, not the flags.
        hash.Add(Unit::FromInteger(random.Integer()).value);
        hash.Add(Unit::Negate(random.Any()).value);
    }
    return hash.Value();
}
