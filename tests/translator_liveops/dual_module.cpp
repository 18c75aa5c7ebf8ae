/*
 * Builds the same function bodies with the live generator and with the C generator, compiles the C
 * text into a shared library and loads it, so that tests can compare the two results. The
 * constructor does the whole build in one pass and gathers failures in an error string. Both
 * builds are wired to the same recording callbacks, the live one through its parameters and the C
 * one through globals set after loading, and these append a line per call to one shared list. The
 * generated code must not run before those globals are set.
 */
#include "dual_module.h"

#include "platform/process.h"
#include "runtime/status_register.h"
#include "translator/c_generator.h"
#include "vexil/host_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace live_test {

namespace {

void callee(uint8_t*, vexil_context*) {
    recorded_calls().push_back("callee");
}

// Logs the address and returns `callee` for any of them, so a call through lookup leaves two
// lines, "lookup 0x80001234" and then "callee". The cast to unsigned matters because a kseg0
// address is negative as int32_t and would be printed with a minus sign.
vexil_host_function_t lookup(int32_t address) {
    recorded_calls().push_back(fmt::format("lookup 0x{:08X}", static_cast<uint32_t>(address)));
    return callee;
}

void switch_error(const char* function, uint32_t address, uint32_t table) {
    recorded_calls().push_back(fmt::format("switch_error {} 0x{:08X} 0x{:08X}", function, address, table));
}

void do_break(uint32_t address) {
    recorded_calls().push_back(fmt::format("break 0x{:08X}", address));
}

void pause_self(uint8_t*) {
    recorded_calls().push_back("pause");
}

void record_system_call(uint8_t*, vexil_context*, uint32_t address) {
    recorded_calls().push_back(fmt::format("syscall 0x{:08X}", address));
}

// The index arrives with the base event index already added: event 2 of a module is recorded as
// "event 42".
void record_event(uint8_t*, vexil_context*, uint32_t index) {
    recorded_calls().push_back(fmt::format("event {}", index));
}

// The globals the C code links against, which the test points at the recording functions.
constexpr const char* c_prelude = R"(#include "vexil/generated_macros.h"
const vexil_host_table* vexil_host;
uint32_t* vexil_section_addresses;
uint32_t* vexil_reference_section_addresses;
uint32_t base_event_index;
void (*dual_system_call)(uint8_t*, vexil_context*, uint32_t);
void (*dual_event)(uint8_t*, vexil_context*, uint32_t);
void vexil_syscall_handler(uint8_t* rdram, vexil_context* ctx, uint32_t address) {
    dual_system_call(rdram, ctx, address);
}
void vexil_trigger_event(uint8_t* rdram, vexil_context* ctx, uint32_t index) {
    dual_event(rdram, ctx, index);
}
)";

vexil_host_table& recording_host_table() {
    static vexil_host_table table = [] {
        // Value initialisation leaves the entries that aren't set below null.
        vexil_host_table t{};
        t.get_function = lookup;
        t.switch_error = switch_error;
        t.do_break = do_break;
        t.pause_self = pause_self;
        return t;
    }();
    return table;
}

// The symbol comes back as an untyped pointer, so T must be exactly the type the C prelude
// declares for that global; a wider T would write past it.
template <class T> bool set_global(zanth::platform::LibraryHandle library, const char* name, T value) {
    void* global = zanth::platform::find_symbol(library, name);
    if (global == nullptr) return false;
    *static_cast<T*>(global) = value;
    return true;
}

} // namespace

// The list is created on first use and shared by every module and both builds. Nothing in this
// file clears it, so that is up to the caller before each run.
std::vector<std::string>& recorded_calls() {
    static std::vector<std::string> calls;
    return calls;
}

// The parameters keep pointers to the section arrays, and the code reads through them when it
// runs. The arrays may therefore be filled after the build but must outlive the code.
N64Vexil::LiveGeneratorParams recording_params(const int32_t* local_sections,
                                               const int32_t* reference_sections) {
    N64Vexil::LiveGeneratorParams params;
    params.base_event_index = DualModule::base_event_index;
    params.cop0_status_write = vexil::cop0_status_write;
    params.cop0_status_read = vexil::cop0_status_read;
    params.switch_error = switch_error;
    params.do_break = do_break;
    params.get_function = lookup;
    params.syscall_handler = record_system_call;
    params.pause_self = pause_self;
    params.trigger_event = record_event;
    params.local_section_addresses = local_sections;
    params.reference_section_addresses = reference_sections;
    return params;
}

DualModule::DualModule(std::vector<DualFunction> functions, const N64Vexil::Context& context,
                       const std::string& folder_name)
    : functions_(std::move(functions)) {
    // One live generator spans all functions, because they end up in a single block of code, while
    // a C generator is made for each function and appends to the shared text. Each body thus runs
    // twice on the same context and must issue the same operations both times.
    N64Vexil::LiveGenerator live(functions_.size(),
                                 recording_params(local_sections.data(), reference_sections.data()));
    std::ostringstream text;
    text << c_prelude;
    for (std::size_t i = 0; i < functions_.size(); ++i) {
        live.gen_function_start(functions_[i].name, i);
        functions_[i].body(live, context);
        live.gen_function_end();
        N64Vexil::CGenerator c(text);
        c.gen_function_start(functions_[i].name, i);
        functions_[i].body(c, context);
        c.gen_function_end();
    }
    live_code_ = live.finish();
    // A live failure doesn't end the constructor; the C build goes on and its messages are
    // appended.
    if (!live_code_.good) error_ = "the live module did not finish; ";

    const auto folder = std::filesystem::path(ZANTH_BINARY_DIR) / "tests/translator_liveops" / folder_name;
    std::filesystem::create_directories(folder);
    const auto source = folder / "functions.c";
    const auto library = folder / "functions.so";
    // The temporary stream is closed at the end of the statement, so the compiler sees the
    // complete file.
    std::ofstream(source, std::ios::binary) << text.str();
    std::string output;
    // -shared with -fPIC gives a library that can be loaded at run time, and -fno-strict-aliasing
    // allows the C code to access the same memory through different types. The compiler's messages
    // land in `output`.
    const int status = zanth::platform::run_process_captured(
        {ZANTH_HOST_CC, "-std=gnu11", "-O2", "-w", "-fno-strict-aliasing", "-shared", "-fPIC",
         "-I" + (std::filesystem::path(ZANTH_SOURCE_DIR) / "resources/sdk/include").string(), source.string(),
         "-o", library.string(), "-lm"},
        output);
    // Returning here leaves `c_functions_` empty, so a later c(i) throws from at(); callers must
    // check error() first.
    if (status != 0) {
        error_ += "the C build failed: " + output;
        return;
    }
    std::string load_error;
    library_ = zanth::platform::load_library(library, load_error);
    if (library_ == nullptr) {
        error_ += load_error;
        return;
    }
    // The chain stops at the first global that is missing and leaves the later ones unset.
    const bool linked =
        set_global(library_, "vexil_host", static_cast<const vexil_host_table*>(&recording_host_table())) &&
        set_global(library_, "vexil_section_addresses", reinterpret_cast<uint32_t*>(local_sections.data())) &&
        set_global(library_, "vexil_reference_section_addresses",
                   reinterpret_cast<uint32_t*>(reference_sections.data())) &&
        set_global(library_, "base_event_index", base_event_index) &&
        set_global(library_, "dual_system_call", &record_system_call) &&
        set_global(library_, "dual_event", &record_event);
    if (!linked) error_ += "the C library lacks its globals; ";
    for (const DualFunction& function : functions_) {
        auto* entry = reinterpret_cast<vexil_host_function_t>(
            zanth::platform::find_symbol(library_, function.name.c_str()));
        // A missing function is reported but still stored as null, so that C and live functions
        // keep the same index.
        if (entry == nullptr) error_ += "no C function " + function.name + "; ";
        c_functions_.push_back(entry);
    }
}

std::size_t DualModule::live_size(std::size_t i) const {
    const auto start = reinterpret_cast<uintptr_t>(live(i));
    uintptr_t end = reinterpret_cast<uintptr_t>(live_code_.code.executable()) + live_code_.code_size;
    // Takes the nearest entry above this one, whatever the order of the list. With entries at
    // 0x00, 0x40 and 0x90 in 0xD0 bytes, the function at 0x40 measures 0x50 and the last one 0x40.
    // A null entry counts as address 0 and is never above the start.
    for (vexil_host_function_t entry : live_code_.functions) {
        const auto other = reinterpret_cast<uintptr_t>(entry);
        if (other > start) end = std::min(end, other);
    }
    return end - start;
}

} // namespace live_test
