// Speed of the number conversions beside the C library's (strtold and
// snprintf "%.15Lg") on typical calculator texts of up to 20 digits, of
// single key presses on a display of 10,000 digits, and of the Extended80
// operations beside the same operations of the x87 (on x86). Prints how many
// times faster the conversions are than the C library's.
//
//   cmake -S . -B build/bench -G Ninja -DDESKTRIO_BUILD_APP=OFF -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target calculator_bench
//   build/bench/bench/calculator_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "calculator/Calculator.h"
#include "calculator/Exception.h"
#include "calculator/Extended80.h"
#include "calculator/FloatEnvironment.h"
#include "calculator/NumberText.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// What the display holds when a key converts it: typed numbers and results.
const std::array<const char*, 16> kTexts = {
    "5",        "123",          "2.5",          "-1234.5",          "0.333333333333333", "3.14159265358979",
    "16777216", "123456789",    "0.1",          "1E-6",             "1.00000002725642E16", "0.000123",
    "42.125",   "99999999999999999999", "12345678901234567890", "9.999E-5",
};

constexpr std::array<int, 4> kDivisors = {3, 7, 9, 11};

// What "=" shows: the values of those texts and some quotients.
std::vector<Extended80> ShownValues()
{
    std::vector<Extended80> values;
    for (const char* text : kTexts)
        values.push_back(TextToNumber(text, '.'));
    FloatFlags flags;
    for (const int divisor : kDivisors)
        values.push_back(Divide(Extended80::FromInteger(1), Extended80::FromInteger(divisor), flags));
    return values;
}

// The same values for the C library, read and divided by it.
std::vector<long double> ShownLongDoubles()
{
    std::vector<long double> values;
    for (const char* text : kTexts)
        values.push_back(std::strtold(text, nullptr));
    for (const int divisor : kDivisors)
        values.push_back(1.0L / static_cast<long double>(divisor));
    return values;
}

void BM_TextToNumber(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* text : kTexts)
            benchmark::DoNotOptimize(TextToNumber(text, '.'));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_TextToNumber);

void BM_strtold(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* text : kTexts) {
            char* end = nullptr;
            benchmark::DoNotOptimize(std::strtold(text, &end));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_strtold);

void BM_NumberToText(benchmark::State& state)
{
    const std::vector<Extended80> values = ShownValues();
    for (auto _ : state) {
        for (const Extended80& value : values)
            benchmark::DoNotOptimize(NumberToText(value, '.'));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_NumberToText);

void BM_snprintf(benchmark::State& state)
{
    const std::vector<long double> values = ShownLongDoubles();
    char buffer[32];
    for (auto _ : state) {
        for (const long double value : values) {
            benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.15Lg", value));
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_snprintf);

// ---- One operation, Extended80 beside the x87 ----

// Operand pairs as the calculator meets them: the shown values with each
// other, so sums, products and quotients of ordinary numbers.
template <typename Value, typename Operation>
void RunOperation(benchmark::State& state, const std::vector<Value>& values, Operation operation)
{
    const std::size_t count = values.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(operation(values[i], values[count - 1 - i]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void BM_Extended80Add(benchmark::State& state)
{
    RunOperation(state, ShownValues(), [](Extended80 a, Extended80 b) {
        FloatFlags flags;
        return Add(a, b, flags);
    });
}
BENCHMARK(BM_Extended80Add);

void BM_Extended80Multiply(benchmark::State& state)
{
    RunOperation(state, ShownValues(), [](Extended80 a, Extended80 b) {
        FloatFlags flags;
        return Multiply(a, b, flags);
    });
}
BENCHMARK(BM_Extended80Multiply);

void BM_Extended80Divide(benchmark::State& state)
{
    RunOperation(state, ShownValues(), [](Extended80 a, Extended80 b) {
        FloatFlags flags;
        return Divide(a, b, flags);
    });
}
BENCHMARK(BM_Extended80Divide);

void BM_Extended80ToSingle(benchmark::State& state)
{
    RunOperation(state, ShownValues(), [](Extended80 a, Extended80) {
        FloatFlags flags;
        return ToSingle(a, flags);
    });
}
BENCHMARK(BM_Extended80ToSingle);

#if defined(__x86_64__) || defined(__i386__)
// long double is the x87 format here; each operation loads its operands
// from memory and stores its result, as the engine's x87 code did.
void BM_x87Add(benchmark::State& state)
{
    RunOperation(state, ShownLongDoubles(), [](long double a, long double b) { return a + b; });
}
BENCHMARK(BM_x87Add);

void BM_x87Multiply(benchmark::State& state)
{
    RunOperation(state, ShownLongDoubles(), [](long double a, long double b) { return a * b; });
}
BENCHMARK(BM_x87Multiply);

void BM_x87Divide(benchmark::State& state)
{
    RunOperation(state, ShownLongDoubles(), [](long double a, long double b) { return a / b; });
}
BENCHMARK(BM_x87Divide);

void BM_x87ToSingle(benchmark::State& state)
{
    RunOperation(state, ShownLongDoubles(), [](long double a, long double) { return static_cast<float>(a); });
}
BENCHMARK(BM_x87ToSingle);
#endif

// ---- Keys on a display of 10,000 digits ----

struct SilentView final : CalculatorView {
    void ShowDisplay(const std::string&) override {}
    void ShowIndicator(std::string_view) override {}
    void EnableOperatorKeys(bool) override {}
};

constexpr int kLongDisplayDigits = 10000;

void PressText(Calculator& calculator, const std::string& keys)
{
    for (const char c : keys)
        calculator.Press(KeyForCaption(c).value());
}

// A number of 10,000 characters that reads as a number: 0. and 9,990
// zeros, then 12345678 (its scale, 10^-9998, gives 0).
const std::string kLongNumber = "0." + std::string(kLongDisplayDigits - 10, '0') + "12345678";

// Each press lengthens the display by one digit; over the 1,000 iterations
// it grows from 10,000 to 11,000 digits.
void BM_DigitOnLongDisplay(benchmark::State& state)
{
    SilentView view;
    Calculator calculator(view);
    PressText(calculator, std::string(1, '1') + std::string(kLongDisplayDigits - 1, '2'));
    for (auto _ : state)
        calculator.Press(Key::Digit7);
}
BENCHMARK(BM_DigitOnLongDisplay)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The operator key converts the whole display; building the display again
// between presses is not timed.
void BM_OperatorOnLongDisplay(benchmark::State& state)
{
    SilentView view;
    for (auto _ : state) {
        state.PauseTiming();
        Calculator calculator(view);
        PressText(calculator, kLongNumber);
        state.ResumeTiming();
        calculator.Press(Key::Multiply);
    }
}
BENCHMARK(BM_OperatorOnLongDisplay)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_EqualsOnLongDisplay(benchmark::State& state)
{
    SilentView view;
    for (auto _ : state) {
        state.PauseTiming();
        Calculator calculator(view);
        PressText(calculator, "1+" + kLongNumber);
        state.ResumeTiming();
        calculator.Press(Key::Equals);
    }
}
BENCHMARK(BM_EqualsOnLongDisplay)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The same display with digits that overflow: the key fails with a message
// that carries all 10,000 characters.
void BM_OperatorRefusingLongDisplay(benchmark::State& state)
{
    SilentView view;
    const std::string digits = "1" + std::string(kLongDisplayDigits - 1, '0');
    for (auto _ : state) {
        state.PauseTiming();
        Calculator calculator(view);
        PressText(calculator, digits);
        state.ResumeTiming();
        try {
            calculator.Press(Key::Multiply);
        } catch (const Exception& failure) {
            benchmark::DoNotOptimize(failure.Message().size());
        }
    }
}
BENCHMARK(BM_OperatorRefusingLongDisplay)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Remembers each benchmark's time per iteration for the ratios: the single
// run's, or with --benchmark_repetitions the median's.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& ours, const std::string& theirs) const
    {
        const auto mine = times_.find(ours);
        const auto other = times_.find(theirs);
        if (mine == times_.end() || other == times_.end() || mine->second <= 0)
            return;
        std::printf("%s is %.2f times as fast as %s\n", ours.c_str(), other->second / mine->second, theirs.c_str());
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    InitFloatEnvironment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TextToNumber", "BM_strtold");
    reporter.PrintRatio("BM_NumberToText", "BM_snprintf");
    benchmark::Shutdown();
    return 0;
}
