// Live modules from translation to running code: what finish gives for each kind of module, and the calls
// between functions, into imports and into base-game functions once they are linked.
#include "live_module_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace live_module_test {

using namespace live_test;
using namespace mips;
using N64Vexil::LiveGenerator;
using N64Vexil::LiveModuleCode;

// Holds the guest memory, context and driver the tests run with. The functions built here do no
// loads or stores, so a small memory is enough and mainly its address matters.
class LiveModuleTest : public ::testing::Test {
protected:
    // `calls` is one global list for the whole program, so records of an earlier test would
    // otherwise be counted in this one.
    void SetUp() override { calls.clear(); }

    // Runs a finished function and checks that every recorded call received this base and context.
    void run(vexil_host_function_t function) {
        // A fatal failure leaves only this helper; the calling test goes on, and its check of the
        // recorded names then fails too.
        ASSERT_NE(function, nullptr);
        // Starting at the old size checks just the calls of this run, since a test may run several
        // functions without clearing the list.
        const std::size_t before = calls.size();
        function(rdram.data(), &ctx);
        for (std::size_t i = before; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].rdram, rdram.data()) << calls[i].what;
            EXPECT_EQ(calls[i].ctx, &ctx) << calls[i].what;
        }
    }

    // Copies the bytes, so a snapshot taken before a patch stays as it was and can be compared
    // with the code afterwards.
    std::vector<uint8_t> code_bytes(const LiveModuleCode& code) const {
        const auto* start = reinterpret_cast<const uint8_t*>(code.code.executable());
        return {start, start + code.code_size};
    }

    std::array<uint8_t, 64> rdram{};
    vexil_context ctx{};
    LiveModuleDriver driver;
};

// A module of two plain functions (the second calls import 0).
N64Vexil::Context& two_functions(ModuleBuilder& module) {
    // f is four words long, so g starts at base + 0x10. That address is both the target of f's jal
    // and the place of g's own jal, the one that the relocation below turns into an import call.
    module.function("f", {jal(base + 0x10), nop, jr(ra), nop});
    module.function("g", {jal(0), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    import_call(context, base + 0x10, 0);
    return context;
}

// One way to build a module and what finish must give for it. `build` either translates MIPS words
// through the driver or issues generator operations by hand, which allows sequences that are
// incomplete on purpose.
struct ModuleScenario {
    const char* name;
    std::function<LiveModuleCode(LiveModuleDriver&)> build;
    bool good;
    // Left empty for a refused module, whose function list must then be empty as well.
    std::vector<bool> started; // per function index, when good
};

const ModuleScenario module_scenarios[] = {
    {"a static function call refuses the module",
     [](LiveModuleDriver& driver) {
         // f takes 0x10 bytes, so its jal points at the first data word: an address inside the
         // section at which no function starts. The result of load is ignored because the test
         // checks the returned code itself.
         ModuleBuilder module;
         module.function("f", {jal(base + 0x10), nop, jr(ra), nop});
         module.data({nop, nop}); // code of the section where no function starts
         driver.load(module.finish());
         return std::move(driver.code);
     },
     false,
     {}},
    {"a goto to a label the function never emits refuses the module",
     [](LiveModuleDriver& driver) {
         LiveGenerator generator(1, driver.params);
         generator.gen_function_start("f", 0);
         // The only label emitted is L_80000404, so this jump still has no destination when finish
         // runs.
         generator.gen_goto("L_80000500");
         generator.gen_label("L_80000404");
         generator.gen_return({}, 0);
         generator.gen_function_end();
         return generator.finish();
     },
     false,
     {}},
    {"a call of a function that was never started",
     [](LiveModuleDriver& driver) {
         // Room for two functions, but just index 0 is started, so the call of index 1 has no
         // entry to go to. The last scenario shows that an unstarted function which nobody calls
         // is no reason for refusal.
         LiveGenerator generator(2, driver.params);
         generator.gen_function_start("f", 0);
         generator.gen_call_module_function({}, 1);
         generator.gen_return({}, 0);
         generator.gen_function_end();
         return generator.finish();
     },
     false,
     {}},
    {"a function left unfinished by a failed translation",
     [](LiveModuleDriver& driver) {
         // finish is called without gen_function_end, the state in which a translation that stops
         // midway leaves the generator.
         LiveGenerator generator(1, driver.params);
         generator.gen_function_start("f", 0);
         generator.gen_return({}, 0);
         return generator.finish();
     },
     false,
     {}},
    {"an entry hook without a hook runner",
     [](LiveModuleDriver& driver) {
         ModuleBuilder module;
         // The pair is function index and hook slot. It must be set before load, which hands the
         // parameters to the generator, and `run_hook` is deliberately not set.
         driver.params.entry_hooks = {{0, 3}};
         driver.load(two_functions(module));
         return std::move(driver.code);
     },
     false,
     {}},
    {"a module without jump tables",
     [](LiveModuleDriver& driver) {
         ModuleBuilder module;
         driver.load(two_functions(module));
         return std::move(driver.code);
     },
     true,
     {true, true}},
    {"a function that was never started has no entry",
     [](LiveModuleDriver& driver) {
         // Indexes 0 and 2 are started and 1 is skipped; the list keeps three places, with null in
         // the middle, so the index of a function remains its position.
         LiveGenerator generator(3, driver.params);
         for (std::size_t index : {0, 2}) {
             generator.gen_function_start("f", index);
             generator.gen_return({}, index);
             generator.gen_function_end();
         }
         return generator.finish();
     },
     true,
     {true, false, true}},
};

TEST_F(LiveModuleTest, FinishGivesCodeOnlyForACompleteModule) {
    for (const ModuleScenario& scenario : module_scenarios) {
        SCOPED_TRACE(scenario.name);
        // A fresh driver for each scenario keeps the hooks set by one from reaching the next.
        LiveModuleDriver scenario_driver;
        const LiveModuleCode code = scenario.build(scenario_driver);
        EXPECT_EQ(code.good, scenario.good);
        EXPECT_EQ(static_cast<bool>(code.code), scenario.good);
        EXPECT_EQ(code.code_size > 0, scenario.good);
        EXPECT_TRUE(code.string_literals.empty());
        EXPECT_TRUE(code.jump_tables.empty());
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(code.functions.size(), scenario.started.size());
        for (std::size_t i = 0; i < code.functions.size(); ++i) {
            EXPECT_EQ(code.functions[i] != nullptr, scenario.started[i]) << "function " << i;
            if (code.functions[i] == nullptr) continue;
            const auto entry = reinterpret_cast<uintptr_t>(code.functions[i]);
            // An entry must lie in the half-open range from the start of the block to start +
            // code_size.
            const auto start = reinterpret_cast<uintptr_t>(code.code.executable());
            EXPECT_GE(entry, start);
            EXPECT_LT(entry, start + code.code_size);
        }
        // A refused module must offer no call sites, as there is no code left in which they could
        // be patched.
        if (!scenario.good) {
            EXPECT_TRUE(code.reference_calls.empty());
            EXPECT_TRUE(code.import_calls.empty());
        }
    }
}

TEST_F(LiveModuleTest, OneImportPatchReachesEveryCallSite) {
    ModuleBuilder module;
    // Ten words put g at base + 0x28. In order, f calls import 0, import 1, g and import 0, and g
    // calls imports 0 and 1, which makes three sites for import 0 and two for import 1.
    module.function("f", {jal(0), nop, jal(0), nop, jal(base + 0x28), nop, jal(0), nop, jr(ra), nop});
    module.function("g", {jal(0), nop, jal(0), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    import_call(context, base + 0x00, 0);
    import_call(context, base + 0x08, 1);
    import_call(context, base + 0x18, 0);
    import_call(context, base + 0x28, 0);
    import_call(context, base + 0x30, 1);
    ASSERT_TRUE(driver.load(context));
    LiveModuleCode& code = driver.code;
    EXPECT_EQ(code.import_calls.count(0), 3u);
    EXPECT_EQ(code.import_calls.count(1), 2u);

    const std::vector<uint8_t> before = code_bytes(code);
    // No call uses import 7 and the module has no reference calls at all, so both setters must
    // accept the index and leave the bytes alone.
    code.setImportTarget(7, record<'x'>);
    code.setReferenceSymbolTarget(0, record<'x'>);
    EXPECT_EQ(code_bytes(code), before) << "an index without call sites changed the code";

    code.setImportTarget(0, record<'a'>);
    code.setImportTarget(1, record<'b'>);
    run(code.functions[0]);
    // The first "a", "b" come from f, the next two from g, and the last "a" from f after g has
    // returned.
    EXPECT_EQ(call_names(), (std::vector<std::string>{"a", "b", "a", "b", "a"}));
}

TEST_F(LiveModuleTest, ReferenceCallsAreListedInEmissionOrder) {
    ModuleBuilder module;
    // Six words put g, and with it the third call, at base + 0x18.
    module.function("f", {jal(0), nop, jal(0), nop, jr(ra), nop});
    module.function("g", {jal(0), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    reference_call(context, base + 0x00, 3, 0x10);
    reference_call(context, base + 0x08, 3, 0x10);
    reference_call(context, base + 0x18, 4, 0x20);
    ASSERT_TRUE(driver.load(context));
    LiveModuleCode& code = driver.code;
    ASSERT_EQ(code.referenceSymbolCallCount(), 3u);
    using Symbol = std::pair<uint16_t, uint32_t>;
    // Two calls of the same symbol stay two entries, so each site can be given its own target.
    EXPECT_EQ(code.getReferenceSymbol(0), (Symbol{3, 0x10}));
    EXPECT_EQ(code.getReferenceSymbol(1), (Symbol{3, 0x10}));
    EXPECT_EQ(code.getReferenceSymbol(2), (Symbol{4, 0x20}));
    // Rising addresses show that the list follows the order in which the code was laid down.
    EXPECT_LT(code.reference_calls[0].call, code.reference_calls[1].call);
    EXPECT_LT(code.reference_calls[1].call, code.reference_calls[2].call);

    // The map has no entry for (4, 0x20), so linking points calls 0 and 1 at their target and
    // returns false at call 2. Linking again with the full map shows that a site can be patched
    // more than once.
    EXPECT_FALSE(driver.link_references({{{3, 0x10}, record<'a'>}}));
    ASSERT_TRUE(driver.link_references({{{3, 0x10}, record<'a'>}, {{4, 0x20}, record<'b'>}}));
    // Changes the second site alone: f then records "a" and "c", although both of its calls name
    // the same symbol, and g records "b".
    code.setReferenceSymbolTarget(1, record<'c'>);
    run(code.functions[0]);
    run(code.functions[1]);
    EXPECT_EQ(call_names(), (std::vector<std::string>{"a", "c", "b"}));
}

// f jumps forward past a return, back to a call of g and returns; g calls import 0. The hooks run on
// entry and before the return, with their slots.
TEST_F(LiveModuleTest, GotosLabelsModuleCallsAndHooks) {
    ModuleBuilder module;
    // The path is 0x00, forward to 0x18, back to 0x08, the call of g at 0x20, then the return at
    // 0x10. It needs a jump to a label emitted later and one to a label already emitted.
    module.function("f", {j(base + 0x18), nop, jal(base + 0x20), nop, jr(ra), nop, j(base + 0x08), nop});
    module.function("g", {jal(0), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    import_call(context, base + 0x20, 0);
    driver.params.run_hook = record_hook;
    // Each pair is function index and slot: entering f reports 5, entering g 7 and returning from
    // f 6. g has no return hook, so nothing is recorded between "i" and the last hook.
    driver.params.entry_hooks = {{0, 5}, {1, 7}};
    driver.params.return_hooks = {{0, 6}};
    ASSERT_TRUE(driver.load(context));
    driver.code.setImportTarget(0, record<'i'>);

    run(driver.code.functions[0]);
    EXPECT_EQ(call_names(), (std::vector<std::string>{"hook", "hook", "i", "hook"}));
    // Fatal, because the lines below index up to calls[3].
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].value, 5u);
    EXPECT_EQ(calls[1].value, 7u);
    EXPECT_EQ(calls[3].value, 6u);

    // The module's state lives in the result alone: a second run behaves the same.
    calls.clear();
    // Entered directly, g reports its own entry hook and import call, and nothing of f.
    run(driver.code.functions[1]);
    EXPECT_EQ(call_names(), (std::vector<std::string>{"hook", "i"}));
}

TEST_F(LiveModuleTest, ModulesCanBeMadeAndDestroyedRepeatedly) {
    for (int cycle = 0; cycle < 25; ++cycle) {
        // Built anew and destroyed in each cycle together with its code, so the import must be
        // linked again every time before the function runs.
        LiveModuleDriver fresh;
        ModuleBuilder module;
        ASSERT_TRUE(fresh.load(two_functions(module)));
        fresh.code.setImportTarget(0, record<'i'>);
        run(fresh.code.functions[0]);
    }
    // f calls g once and g calls the import once, so each cycle adds a single record; the list
    // isn't cleared in between.
    EXPECT_EQ(calls.size(), 25u);
}

} // namespace live_module_test
