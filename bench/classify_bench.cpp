// Throughput of the pure check over a mix of ranges and malformed texts.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "classify/check.h"

namespace {

// Builds a set of random numbers and times classifyNumber on them one at a time, round and round.
// The seed is constant, so every run checks the same texts. About 13 in 16 keep a valid head and
// eleven digits; the others end in one of the error results.
std::vector<std::u16string> mixedNumbers(std::size_t count) {
    const char16_t* heads[] = {u"090", u"080", u"070", u"020"};
    std::mt19937 random(20261222);
    std::vector<std::u16string> numbers;
    numbers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string number = heads[random() % 4];
        for (int digit = 0; digit < 8; ++digit) number += static_cast<char16_t>(u'0' + random() % 10);
        switch (random() % 16) {
            case 0: number.pop_back(); break;  // too short
            case 1: number[4] = u'-'; break;   // not numeric
            case 2: number[0] = u'1'; break;   // bad prefix
            default: break;
        }
        numbers.push_back(std::move(number));
    }
    return numbers;
}

void classifyMixed(benchmark::State& state) {
    const std::vector<std::u16string> numbers = mixedNumbers(1 << 16);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(numvora::classify::classifyNumber(numbers[i]));
        // Wraps without a division. The mask needs a size that is a power of two: with 65536
        // numbers, 65535 + 1 gives 0.
        i = (i + 1) & (numbers.size() - 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(classifyMixed);

}  // namespace

BENCHMARK_MAIN();
