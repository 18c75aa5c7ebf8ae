// The plan of base functions a load translates again with hook calls, over a small base game with
// relocations and a function the base game's own patches replaced.
#include "mods/hook_regeneration_plan.h"
#include "mods/mod_errors.h"
#include "tests/mods/base_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hook_regeneration_plan_test {

using mod_test::base_function;
using vexil::mods::HookRegenerationPlan;
using vexil::mods::UnprocessedHook;

// Each section has a ROM address that identifies it and a RAM address where it starts. Hooks name
// a function by the section's ROM address and the function's RAM address, such as ram_a + 0x40.
constexpr std::uint32_t rom_a = 0x1000;
constexpr std::uint32_t ram_a = 0x8000'1000u;
constexpr std::uint32_t rom_b = 0x2000;
constexpr std::uint32_t ram_b = 0x8004'0000u;
constexpr std::uint32_t patch_rom = 0x40;
constexpr std::uint32_t patch_ram = 0x8F00'0000u;

// Each record holds the host function, its offset in the section and its size. The one at 0x60 has
// size zero, which makes it unhookable, and base_function<14> at 0x80 also appears in the patch
// table below, as the replaced function.
const vexil_function_record functions_a[] = {{&base_function<11>, 0x0, 0x40},
                                             {&base_function<12>, 0x40, 0x20},
                                             {&base_function<13>, 0x60, 0x0},
                                             {&base_function<14>, 0x80, 0x10}};
// The fields begin with the offset, the target's offset in its section, the target section and the
// type. 0x4 falls in the first function and 0x44 and 0x48 in the second, so a plan that hooks both
// must pick up three of the four.
const vexil_relocation_record relocations_a[] = {
    {0x4, 0x10, 0, 5, 0}, {0x44, 0x20, 1, 5, 0}, {0x48, 0x20, 1, 6, 0}, {0x70, 0x0, 0, 4, 0}};
const vexil_function_record functions_b[] = {{&base_function<15>, 0x0, 0x10}};
const vexil_relocation_record relocations_b[] = {{0x8, 0x4, 0, 2, 0}};
// The patch code of the function at 0x80 of section A, and a second patch function.
const vexil_function_record patch_functions[] = {{&base_function<16>, 0x0, 0x10}, {&base_function<14>, 0x10, 0x18}};
// Offset 0x14 lies in the second patch function, which covers 0x10 up to 0x28, and not in the
// first.
const vexil_relocation_record patch_relocations[] = {{0x14, 0x0, 0, 4, 0}};

class HookPlan : public testing::Test {
protected:
    void SetUp() override {
        // Static storage keeps these records alive after SetUp returns, while the test bodies
        // still look sections up. The last field is the section's index, which the plan reports as
        // runtime_section.
        static vexil_section_record records[] = {
            {rom_a, ram_a, 0x100, 0, functions_a, 4, relocations_a, 4, 0},
            {rom_b, ram_b, 0x20, 0, functions_b, 1, relocations_b, 1, 1},
        };
        static const vexil_section_record patch_sections[] = {
            {patch_rom, patch_ram, 0x28, 0, patch_functions, 2, patch_relocations, 1, 0}};
        vexil::overlays::register_patch_data(nullptr, 0, patch_sections, 1);
        vexil::overlays::register_sections({records, 2, 2}, {});
        vexil::overlays::init_sections();
    }
    // The registered sections live outside the fixture, so they are cleared here to keep them from
    // reaching tests that run later.
    void TearDown() override { mod_test::clear_base_sections(); }

    // Adds to the fixture's plan and returns the failures; an empty result means that every hook
    // found its function.
    std::vector<vexil::ModLoadFailure> collect(const std::vector<UnprocessedHook>& hooks) {
        return vexil::mods::collect_base_hook_functions(hooks, vexil::overlays::get_section_rom_map(),
                                                        vexil::overlays::get_patched_base_functions(), plan);
    }

    // GoogleTest builds a new fixture for each test, so this starts empty. A test that collects
    // more than once has to reset it itself.
    HookRegenerationPlan plan;
};

TEST_F(HookPlan, HookedFunctionsAreGroupedBySectionWithTheirRelocationsAndSlots) {
    // Entry and return hooks on one function, a second function of that section, one of another.
    const std::vector<UnprocessedHook> hooks = {{rom_a, ram_a, false, 3},
                                                {rom_a, ram_a, true, 5},
                                                {rom_a, ram_a + 0x40, false, 0},
                                                {rom_b, ram_b, true, 1}};
    ASSERT_TRUE(collect(hooks).empty());

    ASSERT_EQ(plan.sections.size(), 2u);
    EXPECT_EQ(plan.sections[0].rom, rom_a);
    EXPECT_EQ(plan.sections[0].guest_address, ram_a);
    EXPECT_EQ(plan.sections[0].runtime_section, 0);
    // Functions and relocations of all sections share two flat lists, and each section stores
    // where its part begins. Section A has two functions and three relocations, so section B
    // starts at 2 and 3.
    EXPECT_EQ(plan.sections[0].first_function, 0u);
    EXPECT_EQ(plan.sections[0].first_relocation, 0u);
    EXPECT_TRUE(plan.sections[0].has_relocations);
    EXPECT_EQ(plan.sections[1].runtime_section, 1);
    EXPECT_EQ(plan.sections[1].first_function, 2u);
    EXPECT_EQ(plan.sections[1].first_relocation, 3u);

    // Four hooks give three functions, because the entry and return hooks on ram_a share one
    // entry.
    ASSERT_EQ(plan.functions.size(), 3u);
    EXPECT_EQ(plan.functions[1].offset, 0x40u);
    EXPECT_EQ(plan.functions[1].size, 0x20u);
    // Runs parallel to plan.functions: the host function at an index belongs to the planned
    // function at the same index.
    EXPECT_EQ(plan.native_entries, (std::vector<vexil_host_function_t>{&base_function<11>, &base_function<12>,
                                                                        &base_function<15>}));
    // Only the relocations inside a hooked function: 0x70 lies in none.
    std::vector<std::uint32_t> offsets;
    // Offsets stay relative to their own section, so the last one, 0x8, belongs to section B
    // although it is smaller than those before it.
    for (const vexil_relocation_record& r : plan.relocations) offsets.push_back(r.offset);
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0x4, 0x44, 0x48, 0x8}));
    EXPECT_EQ(plan.relocations[2].type, 6);
    EXPECT_EQ(plan.relocations[2].target_section, 1);
    EXPECT_EQ(plan.relocations[2].target_section_offset, 0x20u);

    // Keys are indices into plan.functions and values are hook slots. Slot 0 is a real slot, so a
    // function without a hook is one whose key is absent, not one whose value is 0.
    EXPECT_EQ(plan.entry_hooks, (std::unordered_map<std::uint64_t, std::uint64_t>{{0, 3}, {1, 0}}));
    // The function at index 0 appears in both maps, with slot 3 on entry and slot 5 on return;
    // index 2 is section B's function.
    EXPECT_EQ(plan.return_hooks, (std::unordered_map<std::uint64_t, std::uint64_t>{{0, 5}, {2, 1}}));
    EXPECT_TRUE(plan.patched_hooks.empty());
}

TEST_F(HookPlan, HooksOnAPatchedFunctionAreSetAsideForThePatchCode) {
    ASSERT_TRUE(collect({{rom_a, ram_a + 0x40, false, 0}, {rom_a, ram_a + 0x80, false, 1},
                         {rom_a, ram_a + 0x80, true, 2}})
                    .empty());
    EXPECT_EQ(plan.functions.size(), 1u);
    // Hooks on a patched function are kept one by one, so its entry and return hooks give two
    // items, while the unpatched function at 0x40 goes into the plan as usual.
    ASSERT_EQ(plan.patched_hooks.size(), 2u);
    const HookRegenerationPlan::PatchedHook& hook = plan.patched_hooks[1];
    // These two indices locate the replacement in the patch tables: section 0, function 1, the one
    // at offset 0x10. The base ROM and RAM addresses are kept beside them, so the hook's original
    // target is still known.
    EXPECT_EQ(hook.patch_section, 0u);
    EXPECT_EQ(hook.patch_function, 1u);
    EXPECT_EQ(hook.section_rom, rom_a);
    EXPECT_EQ(hook.guest_address, ram_a + 0x80);
    EXPECT_TRUE(hook.at_return);
    EXPECT_EQ(hook.slot, 2u);
    EXPECT_EQ(plan.entry_hooks.size(), 1u);
    EXPECT_TRUE(plan.return_hooks.empty());

    // The patch walk takes the patch function itself, with its relocation.
    HookRegenerationPlan patch_plan;
    // The patch code has its own section map and its own plan, so the hook is now given by the
    // patch section's addresses, with the slot carried over unchanged.
    ASSERT_TRUE(vexil::mods::collect_patch_hook_functions({{patch_rom, patch_ram + 0x10, true, 2}},
                                                          vexil::overlays::get_patch_section_map(), patch_plan)
                    .empty());
    ASSERT_EQ(patch_plan.functions.size(), 1u);
    EXPECT_EQ(patch_plan.functions[0].offset, 0x10u);
    EXPECT_EQ(patch_plan.native_entries[0], &base_function<14>);
    ASSERT_EQ(patch_plan.relocations.size(), 1u);
    EXPECT_EQ(patch_plan.relocations[0].offset, 0x14u);
    // The key is the position in this plan, 0, and not the function's index in the patch table,
    // which is 1.
    EXPECT_EQ(patch_plan.return_hooks, (std::unordered_map<std::uint64_t, std::uint64_t>{{0, 2}}));
}

TEST_F(HookPlan, HooksOnNothingHookableEndTheWalkWithTheirPlace) {
    struct Case {
        UnprocessedHook hook;
        const char* detail;
    };
    // The three ways to miss: a ROM address with no section, an address inside a function but not
    // at its start, and a function of size zero. The last one exists, so it gets a different
    // message.
    const Case cases[] = {
        {{0x5000, ram_a, false, 0}, "Function to be hooked does not exist:section: 0x5000 func: 0x80001000"},
        {{rom_a, ram_a + 0x4, false, 0}, "Function to be hooked does not exist:section: 0x1000 func: 0x80001004"},
        {{rom_a, ram_a + 0x60, true, 0}, "Function is not hookable:section: 0x1000 func: 0x80001060"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // Clears what the previous case left behind, since its valid first hook may already have
        // been added.
        plan = {};
        // A valid hook goes first, so the single failure must come from the second and the walk
        // has to get past a good hook to find it.
        const std::vector<vexil::ModLoadFailure> failures = collect({{rom_a, ram_a, false, 7}, c.hook});
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].mod_id, "");
        EXPECT_EQ(failures[0].error, static_cast<std::uint32_t>(vexil::mods::ModLoadError::FailedToLoadCode));
        EXPECT_EQ(failures[0].detail, c.detail);
    }
    plan = {};
    // Offset 0x8 is in the middle of the first patch function, so the patch walk must also insist
    // on a function's start. Its message has the same form as the base walk's, with the patch
    // section's ROM address, 0x40.
    const std::vector<vexil::ModLoadFailure> missing =
        vexil::mods::collect_patch_hook_functions({{patch_rom, patch_ram + 0x8, false, 0}},
                                                  vexil::overlays::get_patch_section_map(), plan);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].detail, "Function to be hooked does not exist:section: 0x40 func: 0x8f000008");
}

} // namespace hook_regeneration_plan_test
