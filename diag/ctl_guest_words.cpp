#include "diag/ctl_guest_words.h"

#include <atomic>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace zanth::ctl {

namespace {

// The console looks at guest memory while the game runs, on purpose and without a lock in common with
// the game's threads, whose own accesses are plain as on the console. ThreadSanitizer leaves the
// console's side of that look out of its race model; no other build changes.
class LiveLook {
public:
    LiveLook() {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_begin();
#endif
    }
    ~LiveLook() {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_end();
#endif
    }
    LiveLook(const LiveLook&) = delete;
    LiveLook& operator=(const LiveLook&) = delete;
};

std::uint32_t& word_at(const std::uint8_t* rdram, std::uint32_t address) {
    // Guest memory is page-aligned and the address a multiple of 4, so the word is aligned.
    return *reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(rdram) + (address - rdram_start));
}

std::uint32_t load(const std::uint8_t* rdram, std::uint32_t address) {
    return std::atomic_ref<std::uint32_t>(word_at(rdram, address)).load(std::memory_order_relaxed);
}

} // namespace

std::uint32_t load_word(const std::uint8_t* rdram, std::uint32_t address) {
    const LiveLook look;
    return load(rdram, address);
}

void load_words(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t* out, std::size_t count) {
    const LiveLook look;
    for (std::size_t i = 0; i < count; ++i) out[i] = load(rdram, address + static_cast<std::uint32_t>(4 * i));
}

void store_word(std::uint8_t* rdram, std::uint32_t address, std::uint32_t value) {
    const LiveLook look;
    std::atomic_ref<std::uint32_t>(word_at(rdram, address)).store(value, std::memory_order_relaxed);
}

} // namespace zanth::ctl
