// Switches whose index falls outside their table: each reaches a stub of the live module that reports the
// switch with the name of its own function, as the C path's default case does; and jump tables in a
// relocatable section, found at run time through the module's section addresses.
#include "switch_body.h"

#include <gtest/gtest.h>

namespace switch_stubs_test {

using namespace live_test;
using N64Vexil::Context;
using N64Vexil::Generator;

TEST(SwitchStubs, EachStubReportsItsOwnFunction) {
    const N64Vexil::JumpTableInfo first = three_entry_table(0x80001000, 0x80000100);
    const N64Vexil::JumpTableInfo second = three_entry_table(0x80002000, 0x80000200);
    Context context;
    context.sections.resize(1);
    const DualModule module(
        {{"first_switch", [&](Generator& g, const Context& c) { switch_body(g, c, first); }},
         {"plain", [](Generator& g, const Context& c) { g.gen_return(c, 1); }},
         {"second_switch", [&](Generator& g, const Context& c) { switch_body(g, c, second); }}},
        context, "switch_stubs");
    ASSERT_EQ(module.error(), "");
    EXPECT_EQ(module.live_code().jump_tables.size(), 2u);
    ASSERT_EQ(module.live_code().string_literals.size(), 2u);
    EXPECT_STREQ(module.live_code().string_literals[0].get(), "first_switch");
    EXPECT_STREQ(module.live_code().string_literals[1].get(), "second_switch");

    Machine machine;
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "C");
        for (const auto& [index, table] :
             {std::pair{std::size_t{0}, &first}, std::pair{std::size_t{2}, &second}}) {
            for (int64_t entry : {0, 1, 2}) {
                machine.reset();
                switch_on(*machine.ctx, table->address, entry);
                machine.run(live ? module.live(index) : module.c(index));
                EXPECT_EQ(machine.ctx->r2, static_cast<uint64_t>(entry + 1) << 16);
            }
            for (int64_t entry : {3, -1, 1000}) {
                machine.reset();
                switch_on(*machine.ctx, table->address, entry);
                machine.run(live ? module.live(index) : module.c(index));
                EXPECT_EQ(machine.ctx->r2, 0u);
                EXPECT_EQ(recorded_calls(), std::vector<std::string>{fmt::format(
                                                "switch_error {} 0x{:08X} 0x{:08X}", module.name(index),
                                                table->jr_address, table->address)});
            }
        }
    }
}

TEST(SwitchStubs, ATableInARelocatableSectionIsFoundThroughTheRemappedSectionAddress) {
    // The table was linked at 0x80001000 in section 1, which the remap list sends to entry 3 of the
    // module's section addresses: at run time the table lies at 0x80201000.
    const N64Vexil::JumpTableInfo table = three_entry_table(0x80001000, 0x80000ABC, 1);
    Context context;
    context.sections.resize(2);
    context.sections[1].ram_addr = 0x80000000;
    context.sections[1].relocatable = true;
    const std::array<int32_t, 4> sections{0, 0, 0, static_cast<int32_t>(0x80200000)};
    N64Vexil::LiveGeneratorParams params = recording_params(sections.data(), sections.data());
    params.section_index_remap = {0, 3};
    N64Vexil::LiveGenerator generator(1, params);
    generator.gen_function_start("relocated_switch", 0);
    switch_body(generator, context, table);
    generator.gen_function_end();
    const N64Vexil::LiveModuleCode code = generator.finish();
    ASSERT_TRUE(code.good);

    Machine machine;
    for (int64_t entry : {0, 2}) {
        switch_on(*machine.ctx, 0x80201000, entry);
        machine.run(code.functions[0]);
        EXPECT_EQ(machine.ctx->r2, static_cast<uint64_t>(entry + 1) << 16);
    }
    machine.reset();
    switch_on(*machine.ctx, 0x80001000, 1); // the link address is not where the table is
    machine.run(code.functions[0]);
    EXPECT_EQ(machine.ctx->r2, 0u);
    EXPECT_EQ(recorded_calls(),
              std::vector<std::string>{"switch_error relocated_switch 0x80000ABC 0x80001000"});
}

} // namespace switch_stubs_test
