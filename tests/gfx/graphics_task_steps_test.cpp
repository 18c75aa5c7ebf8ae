// The order of one graphics task's steps, recorded by a fake: the edits see the lists first, the
// tracer and the draw-distance budget come before the renderer's reset and microcode, the
// interpolation hooks enclose the renderer's walk, and the canary (when on) takes its snapshot after
// every edit and the interpolation set-up and checks before the interpolation's end. The renderer's
// steps get physical addresses; the host's edits, tracer and budget get the task's own.
#include "gfx/graphics_task_steps.h"
#include "runtime/os_task.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace graphics_task_steps_test {

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

class RecordingSteps final : public zanth::gfx::GraphicsTaskSteps {
public:
    RecordingSteps(std::uint8_t* rdram, bool canary) : rdram_(rdram), canary_(canary) {}

    void edge_fix(std::uint8_t* rdram, std::uint32_t list) override { note("edge_fix", rdram, {list}); }
    void border_fill(std::uint8_t* rdram, std::uint32_t list) override { note("border_fill", rdram, {list}); }
    void fog(std::uint8_t* rdram, std::uint32_t list) override { note("fog", rdram, {list}); }
    void trace(std::uint8_t* rdram, std::uint64_t task, std::uint32_t ucode, std::uint32_t list,
               std::uint32_t size) override {
        note("trace", rdram, {task, ucode, list, size});
    }
    void budget(std::uint8_t* rdram, std::uint32_t list, std::uint32_t size) override {
        note("budget", rdram, {list, size});
    }
    void reset_rsp() override { calls.push_back("reset_rsp"); }
    void load_ucode(std::uint32_t text, std::uint32_t data) override { note("load_ucode", rdram_, {text, data}); }
    void begin_interpolation(std::uint8_t* rdram, std::uint32_t list) override { note("begin_task", rdram, {list}); }
    bool canary_enabled() override { return canary_; }
    void canary_snapshot(std::uint8_t* rdram, std::uint32_t list) override { note("canary_snapshot", rdram, {list}); }
    void stall(std::uint64_t task) override { note("stall", rdram_, {task}); }
    void interpret(std::uint8_t* rdram, std::uint32_t list) override { note("interpret", rdram, {list}); }
    void canary_check(std::uint8_t* rdram, std::uint64_t task) override { note("canary_check", rdram, {task}); }
    void end_interpolation() override { calls.push_back("end_task"); }

    std::vector<std::string> calls;

private:
    // The step with its arguments in hex; a step handed another memory than the task's is marked.
    void note(const std::string& step, const std::uint8_t* rdram, std::initializer_list<std::uint64_t> args) {
        std::string line = step;
        for (const std::uint64_t arg : args) line += " " + hex(arg);
        if (rdram != rdram_) line += " (other memory)";
        calls.push_back(line);
    }

    std::uint8_t* rdram_;
    bool canary_;
};

TEST(GraphicsTaskSteps, RunInTheirOrderWithTheTasksAddressesAndNumber) {
    struct Case {
        bool canary;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> before_canary = {
        "edge_fix 80123450",    "border_fill 80123450",        "fog 80123450",
        "trace 7 80001000 80123450 400", "budget 80123450 400", "reset_rsp",
        "load_ucode 1000 2000", "begin_task 123450",
    };
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> calls = before_canary;
        calls.insert(calls.end(), tail.begin(), tail.end());
        return calls;
    };
    const Case cases[] = {
        {false, with({"stall 7", "interpret 123450", "end_task"})},
        {true, with({"canary_snapshot 80123450", "stall 7", "interpret 123450", "canary_check 7", "end_task"})},
    };

    std::uint8_t rdram[16]{};
    OSTask task{};
    task.type = 1;
    task.ucode = 0x8000'1000u;
    task.ucode_data = 0x8000'2000u;
    task.data_ptr = 0x8012'3450u;
    task.data_size = 0x400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canary ? "canary on" : "canary off");
        RecordingSteps steps(rdram, c.canary);
        zanth::gfx::run_graphics_task(steps, rdram, task, 7);
        EXPECT_EQ(steps.calls, c.calls);
    }
}

} // namespace graphics_task_steps_test
