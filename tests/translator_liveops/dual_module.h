// One set of functions, given as the generator operations of their bodies, built by both generators:
// the live generator's module and the C generator's text compiled by the host C compiler into a shared
// library. Each function can then run both ways on the same state. Calls out of the generated code
// (function lookup, traps, system calls, events) reach the same recording functions either way.
#pragma once

#include "platform/library.h"
#include "translator/context.h"
#include "translator/generator.h"
#include "translator/live/live_generator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace live_test {

using Body = std::function<void(N64Vexil::Generator&, const N64Vexil::Context&)>;

struct DualFunction {
    std::string name; // also the C function's name
    Body body;
};

// The calls generated code made, one line each ("lookup 0x80001000", "switch_error f 0x... 0x...",
// "break 0x...", "pause", "syscall 0x...", "event 7", "callee"), in order.
std::vector<std::string>& recorded_calls();

class DualModule {
public:
    // Builds both; `context` is what the bodies' operations receive. A function the live generator
    // refused leaves `live_good()` false.
    DualModule(std::vector<DualFunction> functions, const N64Vexil::Context& context,
               const std::string& folder_name);
    DualModule(const DualModule&) = delete;
    DualModule& operator=(const DualModule&) = delete;

    // Empty when both builds succeeded, else what failed.
    const std::string& error() const { return error_; }
    std::size_t size() const { return functions_.size(); }
    const std::string& name(std::size_t i) const { return functions_[i].name; }
    vexil_host_function_t live(std::size_t i) const { return live_code_.functions.at(i); }
    const N64Vexil::LiveModuleCode& live_code() const { return live_code_; }
    vexil_host_function_t c(std::size_t i) const { return c_functions_.at(i); }
    // Bytes of machine code of live function i (the distance to the next entry, or to the end of code).
    std::size_t live_size(std::size_t i) const;

    // Section addresses both builds read relocations from; fill before running.
    std::array<int32_t, 4> local_sections{};
    std::array<int32_t, 4> reference_sections{};
    static constexpr uint32_t base_event_index = 40;

private:
    std::vector<DualFunction> functions_;
    N64Vexil::LiveModuleCode live_code_;
    zanth::platform::LibraryHandle library_ = nullptr;
    std::vector<vexil_host_function_t> c_functions_;
    std::string error_;
};

// The inputs every live build of these tests starts from: the recording functions, the runtime's status
// register functions and the given section addresses.
N64Vexil::LiveGeneratorParams recording_params(const int32_t* local_sections,
                                               const int32_t* reference_sections);

} // namespace live_test
