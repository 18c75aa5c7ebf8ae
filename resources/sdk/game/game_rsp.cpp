// The game library's signal-processor side: its data memory and the audio entry the host calls for
// each audio task.
#include "game_rsp.h"
#include "rsp_dmem.h"

#include <cstring>

uint8_t dmem[0x1000];

uint32_t zanth_game_audio_entry(uint8_t* rdram, uint32_t microcode_address, uint8_t* image) {
    if (rdram == nullptr || image == nullptr) return 0;
    std::memcpy(dmem, image, sizeof dmem);
    const uint32_t exit_reason = aspMain(rdram, microcode_address);
    std::memcpy(image, dmem, sizeof dmem);
    return exit_reason;
}
