/*
 * Registers function addresses and small lambdas with the lower layers, which can then call upward
 * without including the code above them. Two bundles, the command-line options and the renderer's
 * services, are filled in and handed over whole; the other hooks are set one by one. The option
 * tables do double duty: joined, they describe values and supply names, and separately they decide
 * which parser gets a word.
 */
#include "app/subsystem_links.h"
#include "app/run_state.h"

#include "diag/dl_canary.h"
#include "diag/dl_trace_settings.h"
#include "diag/dl_tracer.h"
#include "diag/latency.h"
#include "gfx/context_services.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/hfr_options.h"
#include "gfx/widescreen_cull.h"
#include "host/frame_time.h"
#include "host/subsystem_options.h"
#include "input/cheats.h"
#include "input/input_hooks.h"
#include "input/name_entry.h"
#include "input/ride.h"
#include "input/ride_step.h"
#include "input/scripted_press.h"
#include "mods/mod_manager.h"
#include "runtime/gameplay_hooks.h"
#include "runtime/runtime_start.h"
#include "ui/menu_services.h"
#include "ui/render_hooks.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <vector>

namespace zanth::startup {

namespace {

// The options of the graphics hooks (interpolation, transform ids, HUD anchoring) and of the runtime's
// game choice, with what each takes after it; a word is offered only to the parser that lists it.
constexpr SubsystemOption kGraphicsHookOptions[] = {
    {"--hfr-tags", OptionValue::integer},      {"--hfr-cut-jump", OptionValue::decimal_pair},
    {"--hfr-cut-angle", OptionValue::decimal}, {"--hfr-proj-ids", OptionValue::integer},
    {"--hfr-vp-split", OptionValue::integer},  {"--interp-ids", OptionValue::text},
    {"--ids-tier2", OptionValue::text},        {"--ids-max-step", OptionValue::decimal},
    {"--hud-debug", OptionValue::integer},     {"--hud-rects", OptionValue::integer},
    {"--hud-force", OptionValue::text},
};
// Without a value each lists the choices.
constexpr SubsystemOption kGameOptions[] = {
    {"--game", OptionValue::optional_text},
    {"--game-mode", OptionValue::optional_text},
};

// Both tables in one, for the command-line pass's value checks.
constexpr auto kValueOptions = [] {
    // The size comes from both tables, now 11 + 2 = 13, so a new entry needs no change here.
    std::array<SubsystemOption, std::size(kGraphicsHookOptions) + std::size(kGameOptions)> all{};
    // The inner copy returns the position after its last element, where the outer one continues:
    // graphics options fill 0 to 10, game options 11 and 12.
    std::copy(std::begin(kGameOptions), std::end(kGameOptions),
              std::copy(std::begin(kGraphicsHookOptions), std::end(kGraphicsHookOptions), all.begin()));
    return all;
}();

// Compares whole words, so a mere prefix of an option does not match. It is a template because the
// tables differ in length.
template <typename Table> bool listed(const Table& table, std::string_view word) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](const SubsystemOption& option) { return option.name == word; });
}

// A listed word belongs to its parser alone: if that returns false, so does this, and the cheats
// are not asked. Cheat flags get only the word and leave index where it was. The caller must pass
// an index that is inside words.
bool take_subsystem_word(int count, const char* const* words, int& index) {
    const std::string_view word = words[index];
    if (listed(kGraphicsHookOptions, word)) return hfr::parse_option(count, words, index);
    if (listed(kGameOptions, word)) return vexil::take_game_option(count, words, index);
    return cheats::parse_flag(word);
}

void note_name_entry() {
    input::note_name_entry();
}

} // namespace

// Cheat flags are added here because they are not in kValueOptions, which covers only the options
// of the two tables.
std::vector<std::string_view> subsystem_option_names() {
    std::vector<std::string_view> names;
    for (const SubsystemOption& option : kValueOptions) names.push_back(option.name);
    for (int i = 0; i < cheats::kCheatCount; ++i) names.push_back(cheats::cheat_entry(i).flag);
    return names;
}

void link_subsystems() {
    SubsystemOptions options;
    // The joined table is a namespace-scope constant, so it outlives this function and the local
    // options object.
    options.value_options = kValueOptions;
    options.take_word = &take_subsystem_word;
    options.add_press = &input::add_scripted_press;
    options.set_ride_step = &ride::set_step;
    options.start_ride_record = &ride::start_record;
    options.start_ride_play = &ride::start_play;
    options.ride_failure_reason = &ride::failure_reason;
    set_subsystem_options(options);
    vexil::mods::install_into_runtime();
    cheats::install_hooks();
    ride::install_step_hooks();
    // The lambda loads rdram on each call rather than now, so memory that is set or replaced after
    // linking is still found.
    ride::set_memory_source([] { return rdram.load(); });
    name_entry::set_listener(&note_name_entry);
    // The function itself is passed, not its present result, so the answer is current whenever
    // input asks.
    input::set_view_predicate(&widescreen::view_active);
    input::set_menus_open_predicate(&ui::is_open);
    // The draw-distance hooks time themselves while a frame-time recording runs.
    drawdist::set_timing_source(&ftime::recording);

    gfx::ContextServices renderer;
    renderer.install_render_hooks = &ui::install_render_hooks;
    renderer.ui_owns_input = &ui::owns_input;
    renderer.trace_task = &dltrace::trace_task;
    renderer.canary_enabled = &dlcanary::enabled;
    renderer.canary_snapshot = &dlcanary::snapshot;
    renderer.canary_check = &dlcanary::check;
    renderer.set_latency_application = &latency::set_application;
    renderer.latency_capture = &latency::on_present_capture;
    // The count is stored before the start, so a thread that sees the new start also sees the
    // count that goes with it.
    renderer.arm_trace = [](std::int32_t start, std::int32_t count) {
        dltrace::settings().trace_count.store(count);
        dltrace::settings().trace_start.store(start);
    };
    renderer.ride_holding = &ride::holding;
    // Comes last because every field of renderer must be set before it is handed over.
    gfx::set_context_services(renderer);
}

} // namespace zanth::startup
