// romkit: builds a demo ROM from the demo game's boot segment and main image.
//
//   romkit --boot FILE --main FILE --boot-entry ADDR --main-rom OFFSET --main-size SIZE
//          --chunk-table OFFSET --name TEXT --game-code CODE --revision N --rom-size SIZE
//          --out FILE.z64 [--v64 FILE] [--n64 FILE]
//
// Numbers take a 0x prefix for hexadecimal. Every output is written under a
// temporary name and renamed into place, so a failed run leaves no half-written ROM.
#include "gamedata/erz_pack.h"
#include "tools/romkit/rom_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The stream-buffer iterators copy bytes without skipping whitespace, which formatted reading
// would do. An empty file gives an empty vector and counts as read.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const std::vector<uint8_t>& data) {
    // The temporary file shares the target's folder, so the rename stays within one file system.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Closing writes out what is still buffered, so the test after it also catches an error
        // that appears only then, such as a full disk.
        out.close();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

// Base 0 lets the prefix decide: "0x10" is 16, "10" is 10 and "010" is 8. Trailing characters,
// out-of-range values and a leading minus, which strtoull would wrap to a huge number, are
// refused. `value` is written only on success.
bool parse_number(const std::string& text, uint64_t limit, uint64_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || text[0] == '-' || v > limit) return false;
    value = v;
    return true;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "romkit: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    static const char* const kKeys[] = {
        "--boot",      "--main",     "--boot-entry", "--main-rom", "--main-size", "--chunk-table", "--name",
        "--game-code", "--revision", "--rom-size",   "--out",      "--v64",       "--n64"};
    std::map<std::string, std::string> args;
    // Each option takes the next argument as its value, whatever it looks like, and a repeated
    // option keeps the last one.
    for (int i = 1; i < argc; i++) {
        const std::string key = argv[i];
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            return fail("unknown option " + key);
        if (i + 1 >= argc) return fail(key + " needs a value");
        args[key] = argv[++i];
    }
    // Only --v64 and --n64 may be absent. After this loop, args[...] on the other keys finds a
    // given value instead of inserting an empty one.
    for (const char* required :
         {"--boot", "--main", "--boot-entry", "--main-rom", "--main-size", "--chunk-table", "--name",
          "--game-code", "--revision", "--rom-size", "--out"}) {
        if (!args.count(required)) return fail(std::string("missing ") + required);
    }

    zanth::romkit::RomSpec spec;
    uint64_t v = 0;
    // Ties an option to its largest allowed value and to the spec member that receives it, so one
    // loop can parse the 32-bit numbers.
    struct Field {
        const char* key;
        uint64_t limit;
        uint32_t* out;
    };
    const Field fields[] = {{"--boot-entry", 0xFFFFFFFF, &spec.boot_entry},
                            {"--main-rom", 0xFFFFFFFF, &spec.main_rom},
                            {"--main-size", 0xFFFFFFFF, &spec.main_size},
                            {"--chunk-table", 0xFFFFFFFF, &spec.chunk_table},
                            {"--rom-size", 0x4000000, &spec.rom_size}};
    for (const Field& f : fields) {
        // The limits all fit in 32 bits, so the cast below loses nothing. The ROM size stops at
        // 0x4000000, which is 64 MiB.
        if (!parse_number(args[f.key], f.limit, v)) return fail(std::string("bad number for ") + f.key);
        *f.out = static_cast<uint32_t>(v);
    }
    // Parsed apart from the table because its target is a single byte, hence the limit of 255.
    if (!parse_number(args["--revision"], 255, v)) return fail("bad number for --revision");
    spec.revision = static_cast<uint8_t>(v);
    spec.header_name = args["--name"];
    spec.game_code = args["--game-code"];
    if (!read_file(args["--boot"], spec.boot)) return fail("cannot read " + args["--boot"]);
    if (!read_file(args["--main"], spec.main)) return fail("cannot read " + args["--main"]);

    std::vector<uint8_t> rom;
    std::string error;
    const auto pack = [](std::span<const uint8_t> data, int method) {
        return zanth::erz::pack(data, method);
    };
    // The whole image is built in memory first, so a layout error ends the run before an output is
    // touched.
    if (!zanth::romkit::assemble_rom(spec, pack, rom, error)) return fail(error);

    if (!write_file(args["--out"], rom)) return fail("cannot write " + args["--out"]);
    // count() tests for the option without inserting it. Both variants are derived from the same
    // finished image.
    if (args.count("--v64") && !write_file(args["--v64"], zanth::romkit::to_v64(rom)))
        return fail("cannot write " + args["--v64"]);
    if (args.count("--n64") && !write_file(args["--n64"], zanth::romkit::to_n64(rom)))
        return fail("cannot write " + args["--n64"]);
    return 0;
}
