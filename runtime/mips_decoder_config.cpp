/*
 * Keeps the decoder's switch as one atomic function pointer and calls it with all five forms
 * false; while the pointer is null it prints a note and returns normally.
 */
#include "runtime/mips_decoder_config.h"

#include <atomic>
#include <cstdio>

namespace vexil {

namespace {
// Constant-initialised, so a store made by another unit's static initialiser cannot be overwritten
// by this one.
std::atomic<MipsDecoderConfigurator> decoder_configurator{nullptr};
} // namespace

void set_mips_decoder_configurator(MipsDecoderConfigurator configurator) {
    decoder_configurator.store(configurator);
}

void configure_mips_decoder() {
    const MipsDecoderConfigurator configurator = decoder_configurator.load();
    if (configurator == nullptr) {
        std::fprintf(stderr,
                     "[zanth] no MIPS decoder is linked in; its pseudo-instruction forms stay as they are\n");
        std::fflush(stderr);
        return;
    }
    configurator(MipsPseudoForms{false, false, false, false, false});
}

} // namespace vexil
