// A tiny generated function that binds one extra argument: called as a translated function with (guest
// memory base, context), it tail-calls target(guest memory base, context, value). The mod system routes
// calls to imports that no loaded mod provides through such stubs.
#pragma once

#include "platform/executable_memory.h"
#include "vexil/host_table.h"

#include <cstdint>

namespace N64Vexil {

class BoundCallStub {
public:
    using Target = void (*)(uint8_t* rdram, vexil_context* ctx, uint64_t value);

    // `entry` stays null when no executable memory could be had.
    BoundCallStub(Target target, uint64_t value);
    BoundCallStub(BoundCallStub&& other) noexcept;
    BoundCallStub& operator=(BoundCallStub&& other) noexcept;
    BoundCallStub(const BoundCallStub&) = delete;
    BoundCallStub& operator=(const BoundCallStub&) = delete;
    ~BoundCallStub() = default;

    zanth::platform::ExecutableMemory code;
    vexil_host_function_t entry = nullptr;
};

} // namespace N64Vexil
