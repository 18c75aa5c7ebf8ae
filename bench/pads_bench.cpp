// The input tick with two virtual pads on the ports (assignment pass, controller rows, both ports
// read through the bindings, rumble), against an empty main-loop tick that only pumps SDL's events,
// measured in the same run. The ratio of their mean times is the figure to watch: the tick runs
// about a thousand times a second on the main thread.
#include "input/devices.h"
#include "input/polling.h"
#include "input/virtual_pads.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

double seconds_of(void (*step)()) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void empty_tick() {
    SDL_PumpEvents();
}

void input_tick() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) zanth::input::handle_event(event);
    zanth::input::update_frame(1.0);
}

void vpad(const char* args, int slot) {
    std::string reply;
    zanth::input::ctl_vpad(reply, args, slot);
}

void BM_InputTickWithTwoPadsVersusEmptyTick(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // The connect and port lines stay out of the benchmark's report.
    std::fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    zanth::input::init_controllers();
    for (int slot = 0; slot < 2; ++slot) {
        vpad("attach", slot);
        input_tick();
        vpad("button a 1", slot);
        input_tick();
        vpad("axis leftx 20000", slot);
    }
    double empty = 0;
    double input = 0;
    for (auto _ : state) {
        empty += seconds_of(&empty_tick);
        input += seconds_of(&input_tick);
    }
    vpad("detach", 0);
    vpad("detach", 1);
    input_tick();
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    close(null);
    const double rounds = static_cast<double>(state.iterations());
    state.counters["empty_tick_us"] = empty / rounds * 1e6;
    state.counters["input_tick_us"] = input / rounds * 1e6;
    state.counters["input_to_empty_ratio"] = empty > 0 ? input / empty : 0.0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}
BENCHMARK(BM_InputTickWithTwoPadsVersusEmptyTick)->Unit(benchmark::kMicrosecond);

} // namespace
