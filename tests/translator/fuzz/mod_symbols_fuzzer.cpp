// libFuzzer target for the mod symbol file reader: any input must load or fail cleanly, and a loaded
// context must keep its indices inside its own lists.
#include "translator/mod_symbols.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

void check(const N64Vexil::Context& c, std::size_t image_size) {
    for (const auto& f : c.functions) {
        require(f.section_index < c.sections.size());
        require(uint64_t{f.rom} + f.words.size() * 4 <= image_size);
    }
    for (const auto& s : c.sections) {
        require(std::is_sorted(s.relocs.begin(), s.relocs.end(),
                               [](const auto& a, const auto& b) { return a.address < b.address; }));
        for (const auto& r : s.relocs) {
            if (!r.reference_symbol) require(r.target_section < c.sections.size());
        }
    }
    for (std::size_t f : c.exported_funcs) require(f < c.functions.size());
    for (const auto& cb : c.callbacks) {
        require(cb.function_index < c.functions.size());
        require(cb.dependency_event_index < c.dependency_events.size());
    }
    for (const auto& i : c.import_symbols) require(i.dependency_index < c.dependencies.size());
    for (const auto& e : c.dependency_events) require(e.dependency_index < c.dependencies.size());
    require(c.dependency_events_by_name.size() == c.dependencies.size());
    require(c.dependency_imports_by_name.size() == c.dependencies.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader prints one message per refused file; keep the fuzzer's own output readable.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses between the input as a whole file and the input as a body behind a valid
    // prefix, so that most runs reach the body's parser.
    std::vector<uint8_t> file;
    if (data[0] & 1) file = {'N', '6', '4', 'V', 'S', 'Y', 'M', 'S', 1, 0, 0, 0};
    file.insert(file.end(), data + 1, data + size);
    static const std::vector<uint8_t> image(256, 0xA5);
    static const N64Vexil::SectionRomMap rom_map{{0x1000, 1}, {0x2000, 2}};
    N64Vexil::Context context;
    if (N64Vexil::load_mod_symbol_file(file, image, rom_map, context) == N64Vexil::ModSymbolsResult::ok) {
        check(context, image.size());
    }
    return 0;
}
