// The console library's signal-processor task record (OSTask) as it lies in guest memory: sixteen
// 32-bit words in host order, so a host pointer to the record reads its fields directly.
#pragma once

#include <cstdint>

struct OSTask {
    std::uint32_t type; // 1 graphics, 2 audio
    std::uint32_t flags;
    std::uint32_t ucode_boot;
    std::uint32_t ucode_boot_size;
    std::uint32_t ucode;
    std::uint32_t ucode_size;
    std::uint32_t ucode_data;
    std::uint32_t ucode_data_size;
    std::uint32_t dram_stack;
    std::uint32_t dram_stack_size;
    std::uint32_t output_buff;
    std::uint32_t output_buff_size;
    std::uint32_t data_ptr;
    std::uint32_t data_size;
    std::uint32_t yield_data_ptr;
    std::uint32_t yield_data_size;
};
static_assert(sizeof(OSTask) == 64);

namespace drovik {
inline constexpr std::uint32_t graphics_task_type = 1;
} // namespace drovik
