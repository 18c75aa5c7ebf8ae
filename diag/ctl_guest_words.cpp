#include "diag/ctl_guest_words.h"

#include <atomic>

namespace zanth::ctl {

namespace {

std::uint32_t& word_at(const std::uint8_t* rdram, std::uint32_t address) {
    // Guest memory is page-aligned and the address a multiple of 4, so the word is aligned.
    return *reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(rdram) + (address - rdram_start));
}

} // namespace

std::uint32_t load_word(const std::uint8_t* rdram, std::uint32_t address) {
    return std::atomic_ref<std::uint32_t>(word_at(rdram, address)).load(std::memory_order_relaxed);
}

void store_word(std::uint8_t* rdram, std::uint32_t address, std::uint32_t value) {
    std::atomic_ref<std::uint32_t>(word_at(rdram, address)).store(value, std::memory_order_relaxed);
}

} // namespace zanth::ctl
