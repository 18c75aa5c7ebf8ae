// The runtime's one setting of the MIPS instruction decoder: it must report the real instructions,
// never the pseudo-instruction forms beqz, bnez, move, not and bal (its b and negu forms and its
// master pseudo-instruction switch are left alone).
//
// The decoder lives in the translator library, which the runtime does not depend on; it hands its own
// switch in through set_mips_decoder_configurator.
#pragma once

namespace vexil {

struct MipsPseudoForms {
    bool beqz = true;
    bool bnez = true;
    bool move = true;
    bool not_ = true;
    bool bal = true;
};

// Applies the given pseudo-instruction switches to the decoder.
using MipsDecoderConfigurator = void (*)(const MipsPseudoForms& forms);

void set_mips_decoder_configurator(MipsDecoderConfigurator configurator);

// Switches the five forms off. Runs before the mods are scanned; without a decoder there is nothing
// that could decode, and it only says so.
void configure_mips_decoder();

} // namespace vexil
