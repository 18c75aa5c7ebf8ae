/*
 * Two hooks change floats in guest memory, run the game's routine on them and write the old floats
 * back. Each returns 1 when it has run the routine itself and 0 when the game's own call is to go
 * ahead, which is also the answer when the address table or an address cannot be used. The cull
 * hook stamps the game frame as well, and view_active reads that stamp to tell whether a 3D view
 * is being drawn. install_hooks must run before either hook can be called through the host table,
 * and counters shared between threads are atomics.
 */
#include "gfx/widescreen_cull.h"

#include "gfx/far_plane.h"
#include "gfx/game_routine_call.h"
#include "gfx/game_symbol_source.h"
#include "gfx/width_factor.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "runtime/guest_memory.h"
#include "runtime/view_hooks.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace zanth {

std::atomic<float> cull_extra{1.0f};

namespace {

// A little above 1, so that rounding in the aspect division does not start the widening on a 4:3
// screen.
constexpr float widen_threshold = 1.0001f;
constexpr std::uint64_t default_frustum_log = 40;
constexpr std::uint32_t frustum_bytes = 6 * 4;
constexpr std::uint32_t stack_arguments_end = 0x1C; // top, near and far at sp+0x10..0x1B

// The game frame of the last cull computation plus 1, which leaves 0 free to mean that no view was
// seen.
std::atomic<std::uint64_t> last_cull_stamp{0};
std::atomic<std::uint64_t> widened_calls{0};
std::atomic<std::uint64_t> frustum_logged{0};
// The hooks sit at the entry of the routines they run, so running one enters its hook again. The
// guard makes that inner call return 0 at once; without it the hook would call itself without end.
// Each thread has its own.
thread_local bool widen_guard = false;
thread_local bool frustum_guard = false;

float read_float(const std::uint8_t* rdram, std::uint32_t address) {
    return std::bit_cast<float>(vexil::guest::read_u32(rdram, address));
}

void write_float(std::uint8_t* rdram, std::uint32_t address, float value) {
    vexil::guest::write_u32(rdram, address, std::bit_cast<std::uint32_t>(value));
}

std::uint32_t low_word(std::uint64_t reg) {
    return static_cast<std::uint32_t>(reg);
}

// A hook that cannot use the game's data lets the game's routine run; said once per hook and reason.
std::int32_t decline(std::once_flag& said, const std::string& line) {
    // The flag belongs to one hook and one reason, so a cause that recurs every frame prints a
    // single line.
    std::call_once(said, [&] {
        std::printf("[zanth] widescreen: %s; the game's own routine runs\n", line.c_str());
        std::fflush(stdout);
    });
    return 0;
}

std::int32_t missing_routine(std::once_flag& said, const char* routine) {
    return decline(said, std::string("the game's address table has no ") + routine);
}

std::int32_t outside_view(std::once_flag& said, const char* routine, std::uint32_t view) {
    char line[96];
    std::snprintf(line, sizeof line, "%s for a view outside the console's memory (0x%08X)", routine, view);
    return decline(said, line);
}

// The variable is read at the first call and kept. It must be decimal digits throughout: "12"
// gives 12 and "0" prints no line, while "12x", "-1" or an empty text keep the default of 40.
std::uint64_t frustum_log_limit() {
    static const std::uint64_t limit = [] {
        const char* text = std::getenv("ZANTH_FRUSTUM_LOG");
        if (text == nullptr || *text < '0' || *text > '9') return default_frustum_log;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        return *end == '\0' ? static_cast<std::uint64_t>(value) : default_frustum_log;
    }();
    return limit;
}

} // namespace

std::int32_t zanth_widen_cull_planes(std::uint8_t* rdram, vexil_context* ctx) {
    // Stamped ahead of the guard and the factor test, so view_active also works on a 4:3 screen,
    // where nothing is widened.
    last_cull_stamp.exchange(stats().game_frames.load() + 1);
    if (widen_guard) return 0;
    const float factor = widescreen::width_factor() * cull_extra.load();
    if (factor <= widen_threshold) return 0;

    static std::once_flag no_routine, bad_view;
    const GameSymbols* table = gamehooks::symbols();
    const std::uint32_t routine = table != nullptr ? table->View_ComputeCullPlanes : 0;
    if (routine == 0) return missing_routine(no_routine, "View_ComputeCullPlanes");
    const std::uint32_t view = low_word(ctx->r4);
    const std::uint32_t frustum = view + table->View_Frustum;
    if (!gamehooks::in_console_memory(view) || !gamehooks::in_console_memory(frustum, frustum_bytes))
        return outside_view(bad_view, "View_ComputeCullPlanes", view);

    // Left and right are scaled about 0: with a factor of 1.333, -1 and 1 become -1.333 and 1.333.
    // The old values are kept as read, since dividing by the factor later could round differently.
    const float left = read_float(rdram, frustum);
    const float right = read_float(rdram, frustum + 4);
    write_float(rdram, frustum, left * factor);
    write_float(rdram, frustum + 4, right * factor);
    gamehooks::run_game_routine(routine, widen_guard, rdram, ctx);
    // The game keeps and draws with its 4:3 frustum; only the planes it derived are wide.
    write_float(rdram, frustum, left);
    write_float(rdram, frustum + 4, right);

    if (widened_calls.fetch_add(1) == 0) {
        std::printf(
            "[zanth] widescreen: cull planes widened x%.3f (view 0x%08X, frustum l %.3f r %.3f b %.3f "
            "t %.3f n %.3f f %.1f)\n",
            static_cast<double>(factor), view, static_cast<double>(left), static_cast<double>(right),
            static_cast<double>(read_float(rdram, frustum + 8)),
            static_cast<double>(read_float(rdram, frustum + 12)),
            static_cast<double>(read_float(rdram, frustum + 16)),
            static_cast<double>(read_float(rdram, frustum + 20)));
        std::fflush(stdout);
    }
    return 1;
}

std::int32_t zanth_view_set_frustum(std::uint8_t* rdram, vexil_context* ctx) {
    if (frustum_guard) return 0;
    const std::uint64_t log_limit = frustum_log_limit();

    static std::once_flag no_routine, bad_view;
    const GameSymbols* table = gamehooks::symbols();
    const std::uint32_t routine = table != nullptr ? table->View_SetFrustum : 0;
    if (routine == 0) return missing_routine(no_routine, "View_SetFrustum");
    const std::uint32_t view = low_word(ctx->r4);
    const std::uint32_t sp = low_word(ctx->r29);
    if (!gamehooks::in_console_memory(view) || !gamehooks::in_console_memory(sp, stack_arguments_end))
        return outside_view(bad_view, "View_SetFrustum", view);

    const std::uint32_t far_slot = sp + 0x18;
    const float far = read_float(rdram, far_slot);
    // The verbose test comes first, so calls made without it do not use up the limit. fetch_add
    // gives the count before this call: a limit of 40 prints calls 0 to 39.
    if (launch_options().verbose && frustum_logged.fetch_add(1) < log_limit) {
        std::printf("[zanth] View_SetFrustum view 0x%08X l %.3f r %.3f b %.3f t %.3f n %.3f f %.1f\n", view,
                    static_cast<double>(std::bit_cast<float>(low_word(ctx->r5))),
                    static_cast<double>(std::bit_cast<float>(low_word(ctx->r6))),
                    static_cast<double>(std::bit_cast<float>(low_word(ctx->r7))),
                    static_cast<double>(read_float(rdram, sp + 0x10)),
                    static_cast<double>(read_float(rdram, sp + 0x14)), static_cast<double>(far));
        std::fflush(stdout);
    }

    const float scaled = drawdist::far_plane(rdram, far);
    // An unchanged far plane needs no run from here; the game's own call does the same work.
    if (scaled == far) return 0;
    write_float(rdram, far_slot, scaled);
    gamehooks::run_game_routine(routine, frustum_guard, rdram, ctx);
    // The slot lies in the caller's stack frame, so it gets its old value back once the routine
    // has read it.
    write_float(rdram, far_slot, far);
    return 1;
}

} // namespace zanth

namespace zanth::widescreen {

bool view_active() {
    const std::uint64_t stamp = last_cull_stamp.load();
    // The stamp is one ahead of its frame: planes computed in frame 10 store 11, and the view
    // counts as active up to frame 15.
    return stamp != 0 && stats().game_frames.load() <= stamp + 4;
}

void reset_view_hooks() {
    last_cull_stamp.store(0);
    widened_calls.store(0);
    frustum_logged.store(0);
}

void install_hooks() {
    cull_extra.store(launch_options().cull_extra);
    view_hooks::install(&zanth_view_set_frustum, &zanth_widen_cull_planes);
}

} // namespace zanth::widescreen
