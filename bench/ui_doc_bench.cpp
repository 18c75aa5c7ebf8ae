// One update of the loaded settings document with nothing dirty, against one with every
// variable of every model dirty, in the same run (goal: a ratio of 0.1 or less, so a clean
// update re-reads no getter).
#include "menu_models.h"
#include "ui/doc/document.h"
#include "ui/doc/engine.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double time_update(zanth::doc::Context& context) {
    const auto start = Clock::now();
    context.update();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void BM_SettingsUpdateCleanVersusAllDirty(benchmark::State& state) {
    zanth::doc::Engine engine;
    zanth::doc::Context* context = engine.create_context("bench", {1920, 1080});
    zanth::doc::testing::MenuModels models;
    models.build(*context);
    zanth::doc::Document* document = context->load_document_file(zanth::doc::testing::fixture_path("settings.rml"));
    if (!document) {
        state.SkipWithError("settings.rml did not load");
        return;
    }
    document->show();
    context->update();
    double clean_ns = 0;
    double dirty_ns = 0;
    for (auto _ : state) {
        clean_ns += time_update(*context);
        for (const auto& handle : models.handles) handle.dirty_all_variables();
        dirty_ns += time_update(*context);
    }
    const double updates = static_cast<double>(state.iterations());
    state.counters["clean_update_ns"] = clean_ns / updates;
    state.counters["dirty_update_ns"] = dirty_ns / updates;
    state.counters["clean_to_dirty_ratio"] = clean_ns / dirty_ns;
}
BENCHMARK(BM_SettingsUpdateCleanVersusAllDirty)->Unit(benchmark::kMicrosecond);

} // namespace
