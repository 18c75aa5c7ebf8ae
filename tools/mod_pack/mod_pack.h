// Making a code mod's "mod_syms.bin" and "mod_binary.bin" from a MIPS relocatable object and a JSON
// sidecar that names what the object cannot say: imports, exports, events, callbacks, replacements
// and hooks.
//
// The object's allocated sections are laid out as one mod section at the sidecar's "address"
// (default 0x80000000): code and data in file order, each at its alignment, the zero-filled
// sections after them as the section's zeroed part. References inside the object are resolved and
// kept as relocations; calls of undefined symbols become imports or events as the sidecar lists them.
//
// Sidecar: {"address": n, "imports": [{"dependency": "*", "name": f}], "exports": [f],
// "events": [e], "callbacks": [{"function": f, "dependency": d, "event": e}],
// "replacements": [{"function": f, "section_rom": n, "guest_address": n, "force": false}],
// "hooks": [{"function": f, "section_rom": n, "guest_address": n, "at_return": false}]};
// numbers are JSON numbers or "0x" texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mod_pack {

struct PackedMod {
    std::vector<std::uint8_t> symbols; // "mod_syms.bin"
    std::vector<std::uint8_t> binary;  // "mod_binary.bin"
};

// False, with `error` saying what is wrong, for a damaged object or sidecar, an unsupported
// relocation, or a symbol the sidecar does not account for.
bool pack_mod(std::span<const std::uint8_t> object, const std::string& sidecar, PackedMod& out, std::string& error);

} // namespace mod_pack
