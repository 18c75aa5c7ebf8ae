// Runs a sample program of tests/translator/differential through the live generator the way a code mod
// reaches it: the linked program becomes a module of one relocatable section with the program's own
// relocations, its symbols go through the mod symbol file (written, then read back by the real reader),
// the image is placed in a guest memory reservation of the runtime at another address than it was linked
// for, every function is translated and the module finished, and the program's start routine runs until
// it exits through its system call. The driver serves the samples' write and exit system calls, and can
// turn a function's calls into an event and run hooks around functions.
#pragma once

#include "translator/context.h"
#include "translator/live/live_generator.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace live_test {

// The module is placed at the start of the mod heap.
inline constexpr uint32_t sample_load_address = 0x81000000;

struct SampleLinkage {
    // Functions whose calls become calls of events; event k is triggered as base_event_index + k. The
    // driver's event handler prints "<function name> <first argument>" as a sample's report line.
    std::vector<std::string> events;
    uint32_t base_event_index = 0;
    // Function name to hook slot; the driver's hook runner prints "hook <slot>".
    std::map<std::string, uint64_t> entry_hooks;
    std::map<std::string, uint64_t> return_hooks;
};

struct SampleRun {
    int status = -1;    // the program's exit status
    std::string output; // what it wrote, with the driver's event and hook lines in their places
    std::string error;  // why the run stopped without an exit, when it did
};

class LiveSample {
public:
    // Builds the module of `elf` (n32: the program uses 64-bit float registers). False with the reason.
    bool prepare(const std::filesystem::path& elf, bool n32, const SampleLinkage& linkage,
                 std::string& error);
    // Translates every function in index order and finishes the module.
    bool translate(std::string& error);
    // Runs the translated program in a fresh guest memory; restores round-to-nearest afterwards.
    SampleRun run() const;

    const N64Vexil::Context& context() const { return context_; }

private:
    uint32_t link_address_ = 0;
    std::vector<uint8_t> image_;       // the loaded bytes from the link address, in file order
    uint32_t zero_filled_size_ = 0;    // bytes after the image
    std::vector<uint32_t> data_words_; // link addresses of the 32-bit words that hold addresses
    N64Vexil::Context context_;
    bool n32_ = false;
    SampleLinkage linkage_;
    std::array<int32_t, 1> section_addresses_{static_cast<int32_t>(sample_load_address)};
    N64Vexil::LiveModuleCode code_;
};

} // namespace live_test
