// What the runtime offers to a mod's code: the loader fills it once per code mod and the code
// handles copy what they need into the mod's code.
#pragma once

#include "vexil/host_table.h"

#include <cstdint>

namespace vexil::mods {

struct CodeHandleCallbacks {
    std::uint32_t base_event_index = 0;
    void (*trigger_event)(std::uint8_t* rdram, vexil_context* ctx, std::uint32_t event) = nullptr;
    vexil_host_function_t (*get_function)(std::int32_t guest_address) = nullptr;
    void (*cop0_status_write)(vexil_context* ctx, std::uint32_t value) = nullptr;
    std::uint64_t (*cop0_status_read)(const vexil_context* ctx) = nullptr;
    void (*switch_error)(const char* function_name, std::uint32_t guest_address,
                         std::uint32_t jump_table_address) = nullptr;
    void (*do_break)(std::uint32_t guest_address) = nullptr;
    std::uint32_t* reference_section_addresses = nullptr;
};

} // namespace vexil::mods
