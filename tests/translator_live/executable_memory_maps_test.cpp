// The process's memory map while live code exists and after it is gone: no mapping is ever writable and
// executable at once, and a module's block is unmapped with the module.
#include "live_module_driver.h"
#include "translator/live/bound_call_stub.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace executable_memory_maps_test {

using namespace live_test;
using namespace mips;

// One line of the process's map. The range includes start but not end, and the permissions are
// four characters such as r-xp, so the checks below find w at index 1 and x at index 2.
struct Mapping {
    uintptr_t start = 0;
    uintptr_t end = 0;
    std::string permissions;
    std::string name;
};

// Takes a snapshot, so it must be called again after memory is mapped or unmapped.
std::vector<Mapping> read_maps() {
    std::vector<Mapping> maps;
    std::ifstream file("/proc/self/maps");
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        Mapping mapping;
        std::string range, offset, device, inode;
        fields >> range >> mapping.permissions >> offset >> device >> inode;
        // Skips the padding, then takes the rest of the line, since a name may contain spaces. An
        // anonymous mapping has none and keeps the empty string.
        std::getline(fields >> std::ws, mapping.name);
        const std::size_t dash = range.find('-');
        // Both bounds are hexadecimal without a prefix: 1000-3000 gives 0x1000 and 0x3000.
        mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
        mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
        maps.push_back(mapping);
    }
    return maps;
}

void expect_no_writable_executable_mapping() {
    for (const Mapping& mapping : read_maps()) {
        EXPECT_FALSE(mapping.permissions[1] == 'w' && mapping.permissions[2] == 'x')
            << mapping.permissions << " " << mapping.name;
    }
}

// The generated-code mapping that covers `address`, if any.
const Mapping* code_mapping(const std::vector<Mapping>& maps, const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (const Mapping& mapping : maps) {
        // The name is checked as well because a freed address may be reused by an unrelated
        // mapping. The result points into the caller's vector and is valid only as long as that is
        // unchanged.
        if (at >= mapping.start && at < mapping.end &&
            mapping.name.find("memfd:zanth-code") != std::string::npos)
            return &mapping;
    }
    return nullptr;
}

TEST(ExecutableMemoryMaps, NeverWritableAndExecutableAndUnmappedWithTheModule) {
    ModuleBuilder module;
    module.function("f", {jal(0), nop, jr(ra), nop});
    N64Vexil::Context& context = module.finish();
    import_call(context, base, 0);
    // Held by pointer so that the module can be destroyed in the middle of the test.
    auto driver = std::make_unique<LiveModuleDriver>();
    ASSERT_TRUE(driver->load(context));
    N64Vexil::BoundCallStub stub(record_hook, 1);
    driver->code.setImportTarget(0, stub.entry);
    // Both addresses are saved now, as the block cannot be asked for them once the driver is gone.
    const void* executable = driver->code.code.executable();
    const void* writable = driver->code.code.writable();

    expect_no_writable_executable_mapping();
    std::vector<Mapping> maps = read_maps();
    const Mapping* run_view = code_mapping(maps, executable);
    const Mapping* write_view = code_mapping(maps, writable);
    ASSERT_NE(run_view, nullptr);
    ASSERT_NE(write_view, nullptr);
    // The fourth character, private or shared, is left out of the comparison.
    EXPECT_EQ(run_view->permissions.substr(0, 3), "r-x");
    EXPECT_EQ(write_view->permissions.substr(0, 3), "rw-");

    driver.reset();
    expect_no_writable_executable_mapping();
    // Replacing the snapshot ends the use of run_view and write_view, which pointed into the old
    // one.
    maps = read_maps();
    EXPECT_EQ(code_mapping(maps, executable), nullptr);
    EXPECT_EQ(code_mapping(maps, writable), nullptr);
    // The stub owns a separate block that outlives the module. Finding it also shows that the
    // search still works, so the two null results above mean something.
    EXPECT_NE(code_mapping(maps, stub.code.executable()), nullptr);
}

} // namespace executable_memory_maps_test
