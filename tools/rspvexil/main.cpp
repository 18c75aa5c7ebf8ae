// RSPVexil: the audio-microcode translator the game-library build runs. This one is a stand-in: we
// have no retail audio microcode, so it writes a renderer of the demo game's own audio command format.
// The one argument is the recipe (zanth1.aspMain.toml):
//
//   [input]
//   code_blob = "codeblob.bin"                        # the code blob, beside the recipe
//   microcode_name = "ZANTH DEMO AUDIO COMMANDS v1"   # the text the game's audio tasks point at
//   [output]
//   file = "n_aspMain.cpp"                            # optional; this is the default
//
// It refuses a blob that does not hold the microcode's name, so it never serves another game. Exit 0
// when the file is written, 1 on any error (a "[RSPVexil] error:" line), 2 on a wrong argument count.
#include "tools/rspvexil/asp_source.h"
#include "translator/tool/toml_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;
using N64Vexil::recipe::TomlTable;

int fail(const std::string& message) {
    fmt::print(stderr, "[RSPVexil] error: {}\n", message);
    return 1;
}

bool read_file(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A non-empty string value of `table`, or empty when it is missing or not a string.
std::string string_value(const TomlTable* table, std::string_view key) {
    if (table == nullptr) return {};
    const auto* value = table->find(key);
    return value != nullptr && value->string() != nullptr ? *value->string() : std::string();
}

bool write_through_temporary(const fs::path& target, const std::string& text) {
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

int run(int argc, char** argv) {
    if (argc != 2) {
        fmt::print(stderr, "usage: RSPVexil <recipe, e.g. zanth1.aspMain.toml>\n");
        return 2;
    }
    const fs::path config = argv[1];
    std::string text, reason;
    if (!read_file(config, text)) return fail("cannot read " + config.string());
    auto document = N64Vexil::recipe::parse_toml(text, reason);
    if (!document) return fail(config.filename().string() + ": " + reason);
    const TomlTable* input = document->table("input");
    const std::string blob_name = string_value(input, "code_blob");
    const std::string microcode_name = string_value(input, "microcode_name");
    if (blob_name.empty() || microcode_name.empty())
        return fail(config.filename().string() +
                    ": [input] needs the strings 'code_blob' and 'microcode_name'");
    std::string output_name = string_value(document->table("output"), "file");
    if (output_name.empty()) output_name = "n_aspMain.cpp";
    if (fs::path(output_name).has_parent_path())
        return fail(config.filename().string() + ": [output] 'file' must be a file name, not a path");

    const fs::path folder = config.parent_path();
    std::string blob;
    if (!read_file(folder / blob_name, blob))
        return fail("cannot read the code blob " + (folder / blob_name).string());
    if (std::search(blob.begin(), blob.end(), microcode_name.begin(), microcode_name.end()) == blob.end())
        return fail(
            fmt::format("the code blob holds no microcode named \"{}\": this stand-in serves only the demo "
                        "game's audio",
                        microcode_name));

    fmt::print("[RSPVexil] stand-in: writing the demo audio command renderer for \"{}\"\n", microcode_name);
    if (!write_through_temporary(folder / output_name, rspvexil::asp_main_source(microcode_name)))
        return fail("cannot write " + (folder / output_name).string());
    fmt::print("[RSPVexil] wrote {}\n", (folder / output_name).string());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
