// Hands the translator's decoder to the runtime's one decoder setting, before anything runs.
#include "runtime/mips_decoder_config.h"

#include "translator/decoder_options.h"

#include <cstdint>

namespace vexil {

namespace {

void apply_pseudo_forms(const MipsPseudoForms& forms) {
    uint32_t enabled = N64Vexil::pseudo_forms();
    auto set = [&](bool on, uint32_t form) { enabled = on ? (enabled | form) : (enabled & ~form); };
    set(forms.beqz, N64Vexil::pseudo_beqz);
    set(forms.bnez, N64Vexil::pseudo_bnez);
    set(forms.move, N64Vexil::pseudo_move);
    set(forms.not_, N64Vexil::pseudo_not);
    set(forms.bal, N64Vexil::pseudo_bal);
    N64Vexil::set_pseudo_forms(enabled);
}

const bool registered = [] {
    set_mips_decoder_configurator(apply_pseudo_forms);
    return true;
}();

} // namespace

} // namespace vexil
