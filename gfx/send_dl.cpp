// One graphics task through the renderer: the host's edits and hooks around the display-list walk,
// in the order run_graphics_task gives them, with the task counted and timed.
#include "gfx/border_fill.h"
#include "gfx/context_services.h"
#include "gfx/dl_stall.h"
#include "gfx/draw_distance_budget.h"
#include "gfx/edge_fix.h"
#include "gfx/fog_edit.h"
#include "gfx/graphics_task_steps.h"
#include "gfx/hfr_task.h"
#include "gfx/lumara_context.h"
#include "host/frame_time.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/state.h"

namespace {

// Binds the abstract steps of a graphics task to the renderer and the host's hooks. One is built
// on the stack for each task and holds only references, so the application must outlive it.
class RendererTaskSteps final : public zanth::gfx::GraphicsTaskSteps {
public:
    explicit RendererTaskSteps(Lumara::Application& application)
        : application_(application), services_(zanth::gfx::context_services()) {}

    void edge_fix(std::uint8_t* rdram, std::uint32_t list) override { zanth::dledit::apply_edge_fix(rdram, list); }
    void border_fill(std::uint8_t* rdram, std::uint32_t list) override {
        zanth::dledit::apply_border_fill(rdram, list);
    }
    void fog(std::uint8_t* rdram, std::uint32_t list) override { zanth::dledit::apply_fog(rdram, list); }
    void trace(std::uint8_t* rdram, std::uint64_t task, std::uint32_t ucode, std::uint32_t list,
               std::uint32_t size) override {
        // The hook takes a 32-bit task number, so the count it sees wraps after 4294967296 tasks,
        // while the stall and the canary check get all 64 bits.
        if (services_.trace_task != nullptr)
            services_.trace_task(rdram, static_cast<std::uint32_t>(task), ucode, list, size);
    }
    void budget(std::uint8_t* rdram, std::uint32_t list, std::uint32_t size) override {
        zanth::drawdist::budget_task(rdram, list, size);
    }
    void reset_rsp() override { application_.state->rsp->reset(); }
    void load_ucode(std::uint32_t text, std::uint32_t data) override {
        application_.dlProcessor->loadUCode(text, data, true);
    }
    void begin_interpolation(std::uint8_t* rdram, std::uint32_t list) override {
        zanth::hfr::begin_task(application_.state.get(), rdram, list);
    }
    // A hook that is not installed counts as disabled; the snapshot and check hooks are still
    // tested on their own, since each pointer can be null independently.
    bool canary_enabled() override { return services_.canary_enabled != nullptr && services_.canary_enabled(); }
    void canary_snapshot(std::uint8_t* rdram, std::uint32_t list) override {
        if (services_.canary_snapshot != nullptr) services_.canary_snapshot(rdram, list);
    }
    void stall(std::uint64_t task) override {
        // The environment is read once, at the first stall step, and the result is shared by the
        // step objects of all later tasks; changing the variables afterwards has no effect.
        static const zanth::gfx::DlStall stall = zanth::gfx::DlStall::from_environment();
        stall.run(task);
    }
    void interpret(std::uint8_t* rdram, std::uint32_t list) override {
        application_.processDisplayLists(rdram, list, 0, true);
    }
    void canary_check(std::uint8_t* rdram, std::uint64_t task) override {
        if (services_.canary_check != nullptr) services_.canary_check(rdram, task);
    }
    void end_interpolation() override { zanth::hfr::end_task(application_.state.get()); }

private:
    Lumara::Application& application_;
    const zanth::gfx::ContextServices& services_;
};

} // namespace

void ZanthLumaraContext::send_dl(const OSTask* task) {
    const std::uint64_t start = zanth::ftime::now_ns();
    // The number passed on is the count before the increment, so the first task is 0. Counting
    // comes before the null test, so a task that arrives without an application is counted but
    // adds nothing to the timings.
    const std::uint64_t n = zanth::stats().gfx_tasks.fetch_add(1);
    if (application_ == nullptr) return;
    RendererTaskSteps steps(*application_);
    zanth::gfx::run_graphics_task(steps, application_->core.RDRAM, *task, n);

    // Whole microseconds only: 1999 ns adds 1 and anything under 1000 ns adds 0. The time covers
    // every step of the task, a stall included.
    const std::uint64_t elapsed_us = (zanth::ftime::now_ns() - start) / 1000;
    zanth::stats().send_dl_us.fetch_add(elapsed_us);
    // Keeps the longest single task beside the running total, so that one slow task is not hidden
    // by the average.
    zanth::raise_to(zanth::stats().send_dl_max_us, elapsed_us);
    zanth::ftime::record_span("send_dl", start);
}
