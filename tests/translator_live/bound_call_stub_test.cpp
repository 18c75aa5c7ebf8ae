// Bound-call stubs: a translated-function entry that tail-calls its target with one extra value.
#include "live_module_driver.h"
#include "translator/live/bound_call_stub.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace bound_call_stub_test {

using namespace live_test;
using namespace mips;

struct TargetCall {
    uint8_t* rdram = nullptr;
    vexil_context* ctx = nullptr;
    uint64_t value = 0;
    const void* return_address = nullptr;
    int count = 0;
};
TargetCall target_call;

__attribute__((noinline)) void bound_target(uint8_t* rdram, vexil_context* ctx, uint64_t value) {
    target_call = {rdram, ctx, value, __builtin_return_address(0), target_call.count + 1};
}

bool inside(const void* address, const zanth::platform::ExecutableMemory& block) {
    const auto* byte = static_cast<const std::byte*>(address);
    return byte >= block.executable() && byte < block.executable() + block.size();
}

TEST(BoundCallStub, EntryTailCallsTheTargetWithItsValue) {
    target_call = {};
    N64Vexil::BoundCallStub stub(bound_target, 0xFEDCBA9876543210);
    ASSERT_NE(stub.entry, nullptr);
    std::array<uint8_t, 16> rdram{};
    vexil_context ctx{};
    stub.entry(rdram.data(), &ctx);
    EXPECT_EQ(target_call.count, 1);
    EXPECT_EQ(target_call.rdram, rdram.data());
    EXPECT_EQ(target_call.ctx, &ctx);
    EXPECT_EQ(target_call.value, 0xFEDCBA9876543210u);
    // A tail call: the target returns to the stub's caller, never into the stub.
    EXPECT_FALSE(inside(target_call.return_address, stub.code));

    N64Vexil::BoundCallStub moved(std::move(stub));
    EXPECT_EQ(stub.entry, nullptr);
    EXPECT_FALSE(stub.code);
    moved.entry(rdram.data(), &ctx);
    EXPECT_EQ(target_call.count, 2);
}

// How the mod system uses a stub: an import nobody provides is routed into a handler with a value that
// names the import.
TEST(BoundCallStub, StandsInForAnImportOfALiveModule) {
    target_call = {};
    ModuleBuilder module;
    module.function("f", {jal(0), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    import_call(context, base, 4);
    LiveModuleDriver driver;
    ASSERT_TRUE(driver.load(context));
    N64Vexil::BoundCallStub stub(bound_target, 4);
    driver.code.setImportTarget(4, stub.entry);

    std::array<uint8_t, 16> rdram{};
    vexil_context ctx{};
    driver.code.functions[0](rdram.data(), &ctx);
    EXPECT_EQ(target_call.count, 1);
    EXPECT_EQ(target_call.value, 4u);
    EXPECT_EQ(target_call.rdram, rdram.data());
    EXPECT_EQ(target_call.ctx, &ctx);
    EXPECT_TRUE(inside(target_call.return_address, driver.code.code));
}

} // namespace bound_call_stub_test
