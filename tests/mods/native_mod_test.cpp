// A native mod library, built as a shared library by the test build, calling the heap and an option
// getter through its import table with the real calling convention: the import of an export that
// needs the caller's mod index is bound through a stub that passes it.
#include "mods/guest_text.h"
#include "mods/heap.h"
#include "mods/mod_api.h"
#include "mods/mod_exports.h"
#include "mods/mod_manager.h"
#include "platform/library.h"
#include "platform/process.h"
#include "runtime/game_status.h"
#include "runtime/mod_exports.h"
#include "tests/runtime/guest_memory_suite.h"
#include "translator/live/bound_call_stub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

namespace native_mod_test {

using NativeMod = guest_test::GuestMemorySuite;

TEST_F(NativeMod, TheLibraryExportsItsInterface) {
    std::string symbols;
    ASSERT_EQ(
        zanth::platform::run_process_captured({ZANTH_NM, "-D", "--defined-only", ZANTH_NATIVE_MOD}, symbols),
        0)
        << symbols;
    for (const char* name : {" vexil_api_version\n", " imported_funcs\n", " mod_func_0\n"}) {
        EXPECT_NE(symbols.find(name), std::string::npos) << name << " in:\n" << symbols;
    }
    EXPECT_EQ(symbols.find(" write_guest_byte"), std::string::npos) << "helpers stay hidden";
}

TEST_F(NativeMod, ItsCodeCallsTheHeapAndItsOptionsThroughItsImports) {
    vexil::mods::register_heap_exports();
    vexil::mods::register_config_exports();
    testing::internal::CaptureStdout();
    vexil::mods::init_heap(rdram, 0x8100'0000u);
    testing::internal::GetCapturedStdout();
    {
        vexil::config::Config config;
        config.set_id("native");
        config.add_number_option("count", "Count", "", 0, 100, 1, 0, false, 42, false);
        vexil::mods::ModManifest filler;
        filler.mod_id = "filler";
        vexil::mods::ModManifest manifest;
        manifest.mod_id = "native";
        std::lock_guard lock(vexil::mod_manager_mutex());
        vexil::mods::mod_manager().close_mods();
        vexil::mods::mod_manager().add_opened_mod(std::move(filler), {}, {0}, {}, {});
        vexil::mods::mod_manager().add_opened_mod(std::move(manifest), std::move(config), {0}, {}, {});
    }

    std::string error;
    zanth::platform::LibraryHandle library = zanth::platform::load_library(ZANTH_NATIVE_MOD, error);
    ASSERT_NE(library, nullptr) << error;
    const auto* version =
        static_cast<const std::uint32_t*>(zanth::platform::find_symbol(library, "vexil_api_version"));
    auto* imports =
        static_cast<vexil_host_function_t*>(zanth::platform::find_symbol(library, "imported_funcs"));
    const auto entry =
        reinterpret_cast<vexil_host_function_t>(zanth::platform::find_symbol(library, "mod_func_0"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(imports, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*version, 1u);

    // The mod is opened at index 1; its option getter is bound with that index.
    N64Vexil::BoundCallStub getter(vexil::overlays::find_export_with_mod_id("vexil_get_config_u32"), 1);
    ASSERT_NE(getter.entry, nullptr);
    imports[0] = vexil::overlays::find_export("vexil_alloc");
    imports[1] = getter.entry;

    vexil_context ctx;
    std::memset(&ctx, 0, sizeof ctx);
    entry(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 42u);
    EXPECT_EQ(ctx.r3, 0xFFFF'FFFF'8100'00B0ull) << "the first block of the heap";
    EXPECT_EQ(vexil::mods::read_guest_text(rdram, ctx.r3), "count");

    zanth::platform::unload_library(library);
    vexil::mods::close_mods();
}

} // namespace native_mod_test
