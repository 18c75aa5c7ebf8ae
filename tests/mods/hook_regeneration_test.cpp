// A base function translated again with its hook slots: the slots that hold hooks run around the
// game's code, entry first; a slot that is empty when the code is built gets no call.
#include "mods/hook_regeneration.h"
#include "mods/mod_hooks.h"
#include "tests/mods/base_sections.h"
#include "tests/translator/mips_encode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hook_regeneration_test {

std::string ran;

void entry_hook(std::uint8_t*, vexil_context* ctx) {
    ran += "entry(" + std::to_string(ctx->r4) + ") ";
    ctx->r2 = 0xBAD;
}

void return_hook(std::uint8_t*, vexil_context* ctx) {
    ran += "return(" + std::to_string(ctx->r2) + ") ";
    ctx->r2 = 0xBAD;
}

TEST(HookRegeneration, OnlySlotsHoldingHooksAreCalledAndEntryComesFirst) {
    // The game's MIPS code: v0 = a0 + 5.
    std::vector<std::uint8_t> rom;
    for (const std::uint32_t word : {mips::jr(31), mips::addiu(2, 4, 5)}) {
        for (int shift = 24; shift >= 0; shift -= 8) rom.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    struct Case {
        bool entry_filled, return_filled;
        const char* ran;
    };
    const Case cases[] = {{true, true, "entry(10) return(15) "},
                          {true, false, "entry(10) "},
                          {false, true, "return(15) "},
                          {false, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry_filled << c.return_filled);
        vexil::mods::resize_hook_slots(2);
        vexil::mods::set_hook_slot_return(1, true);
        if (c.entry_filled) vexil::mods::add_hook(0, 0, {&entry_hook});
        if (c.return_filled) vexil::mods::add_hook(1, 0, {&return_hook});
        vexil::mods::HookRegenerationPlan plan;
        plan.sections.push_back({0, 0x8000'1000u, 0, 0, 0, false});
        plan.functions.push_back({0, static_cast<std::uint32_t>(rom.size())});
        plan.native_entries.push_back(&mod_test::base_function<3>);
        plan.entry_hooks = {{0, 0}};
        plan.return_hooks = {{0, 1}};

        std::vector<vexil::mods::RegeneratedEntry> entries;
        const auto handle = vexil::mods::build_regenerated_code_handle(plan, rom, entries);
        ASSERT_NE(handle, nullptr);
        // Hooks added after the code was built are not called by it.
        if (!c.entry_filled) vexil::mods::add_hook(0, 0, {&entry_hook});
        if (!c.return_filled) vexil::mods::add_hook(1, 0, {&return_hook});
        ran.clear();
        vexil_context ctx{};
        ctx.r4 = 10;
        mod_test::base_function<3>(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, 15u) << "the hooks' changes do not survive";
        EXPECT_EQ(ran, c.ran);

        vexil::mods::restore_regenerated_entries(entries);
        vexil::mods::clear_hooks();
        ctx.r4 = 10;
        mod_test::base_function<3>(nullptr, &ctx);
        EXPECT_EQ(ctx.r2, 3u) << "the native code again";
    }
}

} // namespace hook_regeneration_test
