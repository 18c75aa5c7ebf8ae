// The calls into a loaded game library after it was accepted: binding the section-address array at
// boot and running the audio microcode for audio tasks.
#include "firstrun/library_loader.h"

#include "runtime/overlays.h"
#include "runtime/rsp.h"

#include <atomic>

namespace zanth::firstrun {

namespace {
std::atomic<drovik::rsp::microcode_t> audio_override{nullptr};
} // namespace

void bind_sections() {
    const LibraryDescriptor* descriptor = current_descriptor();
    if (descriptor == nullptr || descriptor->section_address_slot == nullptr) return;
    *descriptor->section_address_slot = vexil::overlays::section_addresses();
}

void set_audio_override(drovik::rsp::microcode_t override) {
    audio_override.store(override);
}

std::uint32_t run_audio_microcode(std::uint8_t* rdram, std::uint32_t microcode_address) {
    if (const drovik::rsp::microcode_t override = audio_override.load())
        return override(rdram, microcode_address);
    const LibraryDescriptor* descriptor = current_descriptor();
    if (descriptor == nullptr || descriptor->audio_entry == nullptr) return 0;
    return descriptor->audio_entry(rdram, microcode_address, vexil::rsp::dmem.data());
}

} // namespace zanth::firstrun
