// Drives the live generator the way the mod system's live code handle does: one generator per module,
// every function translated in index order until one fails, `finish` called in any case, then the
// waiting calls linked. Also the small MIPS modules and the recording call targets the tests share.
#pragma once

#include "tests/translator/mips_encode.h"
#include "translator/decoder_options.h"
#include "translator/live/live_generator.h"
#include "translator/live/translate_function_live.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace live_test {

class LiveModuleDriver {
public:
    LiveModuleDriver() { N64Vexil::configure_decoder_for_translation(); }

    // Good only when every function translated and the module finished good.
    bool load(const N64Vexil::Context& context) {
        N64Vexil::LiveGenerator generator(context.functions.size(), params);
        std::ostringstream discarded;
        bool translated = true;
        for (std::size_t i = 0; i < context.functions.size() && translated; ++i) {
            translated = N64Vexil::translate_function_live(
                generator, context, i, discarded, std::vector<std::vector<uint32_t>>(context.sections.size()),
                true);
        }
        code = generator.finish();
        return translated && code.good;
    }

    // Points every reference call at the function `functions` names for its (section, offset); false on
    // the first miss.
    bool link_references(const std::map<std::pair<uint16_t, uint32_t>, vexil_host_function_t>& functions) {
        for (std::size_t i = 0; i < code.referenceSymbolCallCount(); ++i) {
            const auto found = functions.find(code.getReferenceSymbol(i));
            if (found == functions.end()) return false;
            code.setReferenceSymbolTarget(i, found->second);
        }
        return true;
    }

    N64Vexil::LiveGeneratorParams params;
    N64Vexil::LiveModuleCode code;
};

// Calls of the recording targets, in order, each with the guest memory base and context it received.
struct Call {
    std::string what;
    uint8_t* rdram = nullptr;
    vexil_context* ctx = nullptr;
    uint64_t value = 0;
};
inline std::vector<Call> calls;

template <char Name> void record(uint8_t* rdram, vexil_context* ctx) {
    calls.push_back({std::string(1, Name), rdram, ctx, 0});
}
inline void record_hook(uint8_t* rdram, vexil_context* ctx, uint64_t slot) {
    calls.push_back({"hook", rdram, ctx, slot});
}

inline std::vector<std::string> call_names() {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.what);
    return names;
}

// Relocations that turn a jal into a call of an import or of a base-game function.
inline void import_call(N64Vexil::Context& context, uint32_t jal_address, uint32_t import_index) {
    context.sections[0].relocs.push_back(
        {jal_address, 0, import_index, N64Vexil::section_import, N64Vexil::reloc_mips_26, true});
}
inline void reference_call(N64Vexil::Context& context, uint32_t jal_address, uint16_t section,
                           uint32_t offset) {
    context.sections[0].relocs.push_back({jal_address, offset, 0, section, N64Vexil::reloc_mips_26, true});
}

constexpr int ra = 31;
constexpr uint32_t base = 0x80000400;

} // namespace live_test
