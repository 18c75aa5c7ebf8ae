// A call of a base function that mods hook, once its code is translated again for its entry and return
// hook slots and its native entry jumps there, against the same call before hooking. Argument 0: both
// slots are empty (goal: at most 2x). Argument 1 (no goal): each slot holds one hook that does nothing,
// the cost of hooks that run. Reported as counters ("ratio", "goal_met" 1 or 0 for argument 0, and
// each call's nanoseconds), never asserted.
#include "mods/hook_regeneration.h"
#include "mods/mod_hooks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// The game library's form of the MIPS function below: v0 = a0 + 5.
__attribute__((aligned(16), noinline)) void base_add_five(std::uint8_t*, vexil_context* ctx) {
    ctx->r2 = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(ctx->r4) + 5)});
}

void empty_hook(std::uint8_t*, vexil_context*) {}

// jr ra; addiu v0, a0, 5 (in the delay slot), in the console's byte order.
const std::vector<std::uint8_t> rom = {0x03, 0xE0, 0x00, 0x08, 0x24, 0x82, 0x00, 0x05};

template <class F> double seconds_of(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double call_many(vexil_host_function_t function, int calls) {
    vexil_context ctx{};
    return seconds_of([&] {
        for (int i = 0; i < calls; ++i) {
            ctx.r4 = static_cast<std::uint64_t>(i);
            function(nullptr, &ctx);
            benchmark::DoNotOptimize(ctx.r2);
        }
    });
}

void BM_RegeneratedHookedCall(benchmark::State& state) {
    const bool hooks_run = state.range(0) != 0;
    constexpr int calls = 1'000'000;
    vexil_host_function_t volatile entry = &base_add_five;
    vexil::mods::HookRegenerationPlan plan;
    plan.sections.push_back({0, 0x8000'1000u, 0, 0, 0, false});
    plan.functions.push_back({0, static_cast<std::uint32_t>(rom.size())});
    plan.native_entries.push_back(&base_add_five);
    plan.entry_hooks = {{0, 0}};
    plan.return_hooks = {{0, 1}};
    vexil::mods::resize_hook_slots(2);
    vexil::mods::set_hook_slot_return(1, true);
    if (hooks_run) {
        vexil::mods::add_hook(0, 0, {&empty_hook});
        vexil::mods::add_hook(1, 0, {&empty_hook});
    }

    double before = 0;
    double after = 0;
    for (auto _ : state) {
        before += call_many(entry, calls);
        std::vector<vexil::mods::RegeneratedEntry> entries;
        const auto handle = vexil::mods::build_regenerated_code_handle(plan, rom, entries);
        if (handle == nullptr) {
            vexil::mods::restore_regenerated_entries(entries);
            state.SkipWithError("the function could not be regenerated");
            break;
        }
        after += call_many(entry, calls);
        vexil::mods::restore_regenerated_entries(entries);
    }
    vexil::mods::clear_hooks();
    if (before > 0) {
        state.counters["ratio"] = after / before;
        if (!hooks_run) state.counters["goal_met"] = after / before <= 2.0 ? 1 : 0;
        state.counters["ns_before"] = before / state.iterations() / calls * 1e9;
        state.counters["ns_after"] = after / state.iterations() / calls * 1e9;
    }
}
BENCHMARK(BM_RegeneratedHookedCall)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
