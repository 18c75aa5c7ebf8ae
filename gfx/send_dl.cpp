// One graphics task through the renderer: the host's edits and hooks around the display-list walk, in
// the order each one needs the others' work (edits before anything reads the lists, the interpolation
// hook installed before the walk, the canary's snapshot after every intended edit).
#include "gfx/border_fill.h"
#include "gfx/context_services.h"
#include "gfx/dl_stall.h"
#include "gfx/draw_distance_budget.h"
#include "gfx/edge_fix.h"
#include "gfx/fog_edit.h"
#include "gfx/hfr_task.h"
#include "gfx/lumara_context.h"
#include "host/frame_time.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/state.h"

namespace {

constexpr std::uint32_t physical_mask = 0x3FFFFFF;

} // namespace

void ZanthLumaraContext::send_dl(const OSTask* task) {
    const std::uint64_t start = zanth::ftime::now_ns();
    const std::uint64_t n = zanth::stats().gfx_tasks.fetch_add(1);
    if (application_ == nullptr) return;
    std::uint8_t* rdram = application_->core.RDRAM;
    const std::uint32_t list = task->data_ptr;

    zanth::dledit::apply_edge_fix(rdram, list);
    zanth::dledit::apply_border_fill(rdram, list);
    zanth::dledit::apply_fog(rdram, list);
    const zanth::gfx::ContextServices& services = zanth::gfx::context_services();
    if (services.trace_task != nullptr) {
        services.trace_task(rdram, static_cast<std::uint32_t>(n), task->ucode, list, task->data_size);
    }
    zanth::drawdist::budget_task(rdram, list, task->data_size);

    Lumara::State& state = *application_->state;
    state.rsp->reset();
    application_->dlProcessor->loadUCode(task->ucode & physical_mask, task->ucode_data & physical_mask, true);
    zanth::hfr::begin_task(&state, rdram, list & physical_mask);
    const bool canary = services.canary_enabled != nullptr && services.canary_enabled();
    if (canary && services.canary_snapshot != nullptr) services.canary_snapshot(rdram, list);

    static const zanth::gfx::DlStall stall = zanth::gfx::DlStall::from_environment();
    stall.run(n);

    application_->processDisplayLists(rdram, list & physical_mask, 0, true);
    if (canary && services.canary_check != nullptr) services.canary_check(rdram, n);
    zanth::hfr::end_task(&state);

    const std::uint64_t elapsed_us = (zanth::ftime::now_ns() - start) / 1000;
    zanth::stats().send_dl_us.fetch_add(elapsed_us);
    zanth::raise_to(zanth::stats().send_dl_max_us, elapsed_us);
    zanth::ftime::record_span("send_dl", start);
}
