// The little of Google Benchmark that the scenario benchmarks use, for their WebAssembly builds
// (there is no Google Benchmark for emscripten here). The registered functions are not run: the
// programs' own summaries (the `name=value` lines) are what the web build measures.
#pragma once

#include <cstdint>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

class State {
public:
    struct Iterator {
        bool operator!=(const Iterator&) const { return false; }
        void operator++() {}
        int operator*() const { return 0; }
    };
    Iterator begin() { return {}; }
    Iterator end() { return {}; }
    void PauseTiming() {}
    void ResumeTiming() {}
    void SetItemsProcessed(int64_t) {}
    int64_t iterations() const { return 0; }
    int64_t range(int = 0) const { return 0; }
};

struct Registration {
    Registration* Unit(TimeUnit) { return this; }
    Registration* Arg(int64_t) { return this; }
};
inline Registration* Register(void (*)(State&)) {
    static Registration r;
    return &r;
}
inline void Initialize(int*, char**) {}
inline void RunSpecifiedBenchmarks() {}
inline void Shutdown() {}

}  // namespace benchmark

#define KOVRA_BENCH_CAT2(a, b) a##b
#define KOVRA_BENCH_CAT(a, b) KOVRA_BENCH_CAT2(a, b)
#define BENCHMARK(fn) [[maybe_unused]] static ::benchmark::Registration* KOVRA_BENCH_CAT(kovraBench, __LINE__) = ::benchmark::Register(fn)
