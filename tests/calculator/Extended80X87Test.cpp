// The software arithmetic against the x87 (x86 only): every operation on
// random operands of every class (RandomOperands), with results compared bit
// for bit and the invalid, zero-divide and overflow flags compared too. Each
// operation kind runs --operations=N times (1,000,000 unless told; ctest
// passes fewer under the sanitizers). A long run, 10^9 per kind, each kind
// with its own seed (about ten minutes per kind on one core):
//   build/release/tests/calculator/extended80_x87_test --operations=1000000000
// --seed=S changes the operands; the first differences are printed as hex.

#include "calculator/FloatEnvironment.h"
#include "tests/calculator/OperationDigest.h"
#include "tests/calculator/RandomOperands.h"
#include "tests/calculator/X87.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both globals are written by main before RUN_ALL_TESTS and read by the tests afterwards.
// gOperations bounds the loop of each operation test and sets the threshold for operand classes in
// CheckBinary.
std::int64_t gOperations = 1'000'000;
// Each test multiplies this by 1000 and adds its own offset, 1 to 9, so kinds and neighbouring
// seeds get different generators: seed 1 gives 1001 to 1009, seed 2 gives 2001 to 2009. A new test
// needs an unused offset.
std::uint64_t gSeed = 1;

// Wraps the x87 calls in the static members and result types that SoftwareUnit has. The tests can
// then compare the two field by field, and OperationDigest can take this struct as its template
// argument.
struct X87Unit {
    static UnitResult Binary(BinaryOperation operation, const Extended80& a, const Extended80& b)
    {
        // The cast carries the enumerator's number over, so BinaryOperation and x87::Operation
        // must give each operation the same value. If one were reordered alone, a software sum
        // could be compared with a hardware difference.
        const x87::Result result = x87::Binary(static_cast<x87::Operation>(operation), a, b);
        return UnitResult{result.value, result.flags};
    }
    static UnitOrdering Compare(const Extended80& a, const Extended80& b)
    {
        const x87::CompareResult result = x87::Compare(a, b);
        return UnitOrdering{result.ordering, result.flags};
    }
    static UnitResult Negate(const Extended80& a)
    {
        const x87::Result result = x87::Negate(a);
        return UnitResult{result.value, result.flags};
    }
    static UnitSingle ToSingle(const Extended80& a)
    {
        const x87::SingleResult result = x87::ToSingle(a);
        return UnitSingle{result.bits, result.flags};
    }
    static UnitResult FromSingle(std::uint32_t bits)
    {
        const x87::Result result = x87::FromSingle(bits);
        return UnitResult{result.value, result.flags};
    }
    static UnitResult FromInteger(std::int64_t integer)
    {
        const x87::Result result = x87::FromInteger(integer);
        return UnitResult{result.value, result.flags};
    }
};

// The classes of operands met, to show that every one was drawn.
enum OperandClass {
    // kClassCount sizes the Tally arrays and ends the loop over the classes, so it stays last and
    // a new class goes before it.
    kZero, kDenormal, kPseudoDenormal, kNormal, kUnnormal, kInfinity, kQuietNaN, kSignallingNaN, kPseudoSpecial,
    kClassCount
};

// Refines Classify by looking at the integer and quiet bits, because one Kind covers several
// encodings that are to be counted apart.
OperandClass ClassOf(const Extended80& value)
{
    switch (value.Classify()) {
    case Extended80::Kind::Zero: return kZero;
    case Extended80::Kind::Denormal:
        // Both have a biased exponent of zero; the integer bit tells them apart.
        // 00008000000000000000 is a pseudo-denormal, 00000000000663278e62 an ordinary denormal.
        return (value.significand & Extended80::kIntegerBit) != 0 ? kPseudoDenormal : kDenormal;
    case Extended80::Kind::Normal: return kNormal;
    case Extended80::Kind::Unnormal: return kUnnormal;
    case Extended80::Kind::Infinity: return kInfinity;
    case Extended80::Kind::NaN:
        // This test must come before the quiet bit's. A pattern such as 7fff4000000000000000 has
        // the quiet bit set but no integer bit, and would otherwise be counted as a quiet NaN.
        if ((value.significand & Extended80::kIntegerBit) == 0)
            return kPseudoSpecial;
        return (value.significand & Extended80::kQuietBit) != 0 ? kQuietNaN : kSignallingNaN;
    }
    // Not reached for the kinds listed above; it gives the remaining path a return value.
    return kNormal;
}

// Counts for one test. The loops feed it the hardware's results and flags, so the counts show
// which edges the operands reached whatever the software did. Negate and FromInteger record
// differences alone, so the other counts they print stay zero.
class Tally {
public:
    explicit Tally(const char* name) : name_(name) {}

    void Operand(const Extended80& value) { ++operands_[ClassOf(value)]; }
    void Result(const Extended80& value, FloatFlags flags)
    {
        // The flags are counted here too, so a caller that uses Result must not also call Flags
        // for the same operation.
        ++results_[ClassOf(value)];
        Flags(flags);
    }
    void Flags(FloatFlags flags)
    {
        invalid_ += flags.Invalid() ? 1 : 0;
        zeroDivide_ += flags.ZeroDivide() ? 1 : 0;
        overflow_ += flags.Overflow() ? 1 : 0;
    }
    void Difference(const std::string& text)
    {
        // Every difference is counted but only the first ten are reported, which bounds the log of
        // a long run. ADD_FAILURE does not stop the test, so the loop goes on to the full count.
        if (++differences_ <= 10)
            ADD_FAILURE() << name_ << ": " << text;
    }

    std::int64_t Differences() const { return differences_; }
    // CheckBinary wants more than gOperations / 1000 from each class: with 1,000,000 operations,
    // over 1000 of the 2,000,000 operands. Below 1000 operations the division gives 0 and a single
    // operand is enough.
    std::int64_t Operands(OperandClass c) const { return operands_[c]; }
    std::int64_t Results(OperandClass c) const { return results_[c]; }
    std::int64_t Invalid() const { return invalid_; }
    std::int64_t ZeroDivide() const { return zeroDivide_; }
    std::int64_t Overflow() const { return overflow_; }

    void Print(std::int64_t operations) const
    {
        // The casts are needed because std::int64_t is long on some platforms, while %lld takes a
        // long long. The NaN column is the quiet NaN count alone.
        std::printf("%s: %lld operations, %lld differences; results: %lld denormal, %lld infinite, %lld NaN; "
                    "flags: %lld invalid, %lld zero divide, %lld overflow\n",
                    name_, static_cast<long long>(operations), static_cast<long long>(differences_),
                    static_cast<long long>(results_[kDenormal]), static_cast<long long>(results_[kInfinity]),
                    static_cast<long long>(results_[kQuietNaN]), static_cast<long long>(invalid_),
                    static_cast<long long>(zeroDivide_), static_cast<long long>(overflow_));
    }

private:
    // The pointer is kept, not the characters, so the name must outlive the tally; the tests here
    // pass string literals.
    const char* name_;
    std::array<std::int64_t, kClassCount> operands_{};
    std::array<std::int64_t, kClassCount> results_{};
    std::int64_t invalid_ = 0;
    std::int64_t zeroDivide_ = 0;
    std::int64_t overflow_ = 0;
    std::int64_t differences_ = 0;
};

std::string Text(const Extended80& value, FloatFlags flags)
{
    // A space, two hex digits and the terminator take four bytes. snprintf would cut longer output
    // to fit.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, " %02x", flags.bits);
    return value.ToHex20() + buffer;
}

// The control word sets the x87's precision and rounding, so one left at 53 bits would make the
// hardware's quotients differ from the 64-bit ones of the software.
class X87Differential : public ::testing::Test {
protected:
    // The engine's control word, whatever a test before left.
    void SetUp() override { InitFloatEnvironment(); }
};

// Runs one operation on both units with the same operands, then checks that nothing differed and
// that the run reached the edge cases.
void CheckBinary(BinaryOperation operation, const char* name, std::uint64_t seedOffset)
{
    RandomOperands random(gSeed * 1000 + seedOffset);
    Tally tally(name);
    for (std::int64_t i = 0; i < gOperations; ++i) {
        Extended80 a = random.Any();
        Extended80 b = random.Second(a);
        // Second is given a, so the two operands can be related. The swap lets either one stand on
        // the left, which matters for subtraction and division.
        if (random.Below(2) == 0)
            std::swap(a, b);
        tally.Operand(a);
        tally.Operand(b);
        const UnitResult soft = SoftwareUnit::Binary(operation, a, b);
        const UnitResult hard = X87Unit::Binary(operation, a, b);
        tally.Result(hard.value, hard.flags);
        // A correct value with a wrong flag is a difference as well.
        if (!(soft.value == hard.value) || !(soft.flags == hard.flags))
            tally.Difference(a.ToHex20() + " " + b.ToHex20() + ": " + Text(soft.value, soft.flags) + " instead of " +
                             Text(hard.value, hard.flags));
    }
    tally.Print(gOperations);
    EXPECT_EQ(tally.Differences(), 0);
    // Every class of operand was drawn, and the edges were met.
    for (int c = 0; c < kClassCount; ++c)
        EXPECT_GT(tally.Operands(static_cast<OperandClass>(c)), gOperations / 1000) << "operand class " << c;
    // These counts come from the hardware's flags and results. A zero means that the operands
    // missed the edge, not that the software erred, and a very short run can fail here for that
    // reason.
    EXPECT_GT(tally.Invalid(), 0);
    EXPECT_GT(tally.Results(kInfinity), 0);
    EXPECT_GT(tally.Results(kZero), 0);
    EXPECT_GT(tally.Results(kDenormal), 0);
    // A finite non-zero number divided by zero raises this flag; add, subtract and multiply
    // cannot, so they are held to overflow instead.
    if (operation == BinaryOperation::Divide) {
        EXPECT_GT(tally.ZeroDivide(), 0);
    } else {
        EXPECT_GT(tally.Overflow(), 0);
    }
}

TEST_F(X87Differential, Add)
{
    CheckBinary(BinaryOperation::Add, "add", 1);
}

TEST_F(X87Differential, Subtract)
{
    CheckBinary(BinaryOperation::Subtract, "subtract", 2);
}

TEST_F(X87Differential, Multiply)
{
    CheckBinary(BinaryOperation::Multiply, "multiply", 3);
}

TEST_F(X87Differential, Divide)
{
    CheckBinary(BinaryOperation::Divide, "divide", 4);
}

TEST_F(X87Differential, Compare)
{
    RandomOperands random(gSeed * 1000 + 5);
    Tally tally("compare");
    // Indexed by the ordering's numeric value, so the enumerators must lie in 0 to 3. A further
    // ordering needs a larger array.
    std::array<std::int64_t, 4> orderings{};
    for (std::int64_t i = 0; i < gOperations; ++i) {
        Extended80 a = random.Any();
        Extended80 b = random.Second(a);
        if (random.Below(2) == 0)
            std::swap(a, b);
        const UnitOrdering soft = SoftwareUnit::Compare(a, b);
        const UnitOrdering hard = X87Unit::Compare(a, b);
        ++orderings[static_cast<std::size_t>(hard.ordering)];
        tally.Flags(hard.flags);
        if (soft.ordering != hard.ordering || !(soft.flags == hard.flags))
            tally.Difference(a.ToHex20() + " " + b.ToHex20() + ": " + std::to_string(static_cast<int>(soft.ordering)) +
                             " instead of " + std::to_string(static_cast<int>(hard.ordering)));
    }
    tally.Print(gOperations);
    EXPECT_EQ(tally.Differences(), 0);
    // All four outcomes must turn up, including the unordered one that a NaN operand gives.
    for (const std::int64_t count : orderings)
        EXPECT_GT(count, 0);
}

TEST_F(X87Differential, Negate)
{
    RandomOperands random(gSeed * 1000 + 6);
    Tally tally("negate");
    for (std::int64_t i = 0; i < gOperations; ++i) {
        const Extended80 a = random.Any();
        const UnitResult soft = SoftwareUnit::Negate(a);
        const UnitResult hard = X87Unit::Negate(a);
        if (!(soft.value == hard.value) || !(soft.flags == hard.flags))
            tally.Difference(a.ToHex20() + ": " + Text(soft.value, soft.flags) + " instead of " + Text(hard.value, hard.flags));
    }
    tally.Print(gOperations);
    EXPECT_EQ(tally.Differences(), 0);
}

TEST_F(X87Differential, ToSingle)
{
    RandomOperands random(gSeed * 1000 + 7);
    Tally tally("to single");
    // Counted here because Tally classifies extended values, and this result is 32 bits of a
    // single.
    std::int64_t denormals = 0;
    for (std::int64_t i = 0; i < gOperations; ++i) {
        const Extended80 a = random.ForSingle();
        const UnitSingle soft = SoftwareUnit::ToSingle(a);
        const UnitSingle hard = X87Unit::ToSingle(a);
        tally.Flags(hard.flags);
        // A zero exponent field with a non-zero fraction: 0x00000001 counts, 0x00000000 and
        // 0x80000000 do not.
        denormals += (hard.bits & 0x7F800000) == 0 && (hard.bits & 0x007FFFFF) != 0 ? 1 : 0;
        if (soft.bits != hard.bits || !(soft.flags == hard.flags)) {
            // With two-digit flags the text is 36 characters and a terminator.
            char text[64];
            std::snprintf(text, sizeof text, ": %08x %02x instead of %08x %02x", soft.bits, soft.flags.bits, hard.bits,
                          hard.flags.bits);
            tally.Difference(a.ToHex20() + text);
        }
    }
    tally.Print(gOperations);
    EXPECT_EQ(tally.Differences(), 0);
    EXPECT_GT(tally.Overflow(), 0);
    EXPECT_GT(tally.Invalid(), 0);
    EXPECT_GT(denormals, 0);
}

TEST_F(X87Differential, FromSingle)
{
    RandomOperands random(gSeed * 1000 + 8);
    Tally tally("from single");
    for (std::int64_t i = 0; i < gOperations; ++i) {
        // From here the operand travels as 32 bits, so no floating-point load on the way can turn
        // a signalling NaN into a quiet one.
        const auto bits = std::bit_cast<std::uint32_t>(random.Single());
        const UnitResult soft = SoftwareUnit::FromSingle(bits);
        const UnitResult hard = X87Unit::FromSingle(bits);
        tally.Result(hard.value, hard.flags);
        // The operand is printed in decimal: 1065353216 is 0x3f800000, the single 1.0.
        if (!(soft.value == hard.value) || !(soft.flags == hard.flags))
            tally.Difference(std::to_string(bits) + ": " + Text(soft.value, soft.flags) + " instead of " +
                             Text(hard.value, hard.flags));
    }
    tally.Print(gOperations);
    EXPECT_EQ(tally.Differences(), 0);
    // Widening a single is exact, so a signalling NaN is what raises invalid here.
    EXPECT_GT(tally.Invalid(), 0);
}

TEST_F(X87Differential, FromInteger)
{
    RandomOperands random(gSeed * 1000 + 9);
    Tally tally("from integer");
    for (std::int64_t i = 0; i < gOperations; ++i) {
        // A 64-bit significand holds every std::int64_t exactly, even -2^63, so no rounding is
        // involved and a difference points to the sign, the exponent or the normalisation.
        const std::int64_t integer = random.Integer();
        const UnitResult soft = SoftwareUnit::FromInteger(integer);
        const UnitResult hard = X87Unit::FromInteger(integer);
        if (!(soft.value == hard.value) || !(soft.flags == hard.flags))
            tally.Difference(std::to_string(integer) + ": " + Text(soft.value, soft.flags) + " instead of " +
                             Text(hard.value, hard.flags));
    }
    tally.Print(gOperations);
    EXPECT_EQ(tally.Differences(), 0);
}

// The digest that the engine's own tests check on every CPU is the x87's.
TEST_F(X87Differential, DigestIsTheX87s)
{
    // Uses its own seed and round count, so --seed and --operations do not affect it.
    EXPECT_EQ(OperationDigest<X87Unit>(kDigestSeed, kDigestRounds), kX87OperationDigest);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed the options it recognised from argv, so what remains is
    // this program's own or a mistake.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // rfind from position 0 matches only at the start. The 13 below is the length of
        // "--operations=" and the 7 that of "--seed=", so they change with the spelling.
        if (argument.rfind("--operations=", 0) == 0) {
            gOperations = std::strtoll(argument.c_str() + 13, nullptr, 10);
        } else if (argument.rfind("--seed=", 0) == 0) {
            gSeed = std::strtoull(argument.c_str() + 7, nullptr, 10);
        } else {
            std::fprintf(stderr, "unknown argument %s (--operations=N, --seed=S and GoogleTest's)\n", argument.c_str());
            // A mistyped option ends the run instead of silently testing with the defaults.
            return 2;
        }
    }
    InitFloatEnvironment();
    return RUN_ALL_TESTS();
}
