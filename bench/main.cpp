// Entry of the benchmark program; the benchmarks register themselves in *_bench.cpp.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
