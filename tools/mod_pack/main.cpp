// mod_pack OBJECT SIDECAR FOLDER: writes "mod_syms.bin" and "mod_binary.bin" of the mod made from a
// MIPS relocatable object and its JSON sidecar into FOLDER (see mod_pack.h). Exit status 1 with the
// reason on standard error when they cannot be made; files are replaced whole or not at all.
#include "tools/mod_pack/mod_pack.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Through a temporary file beside it, renamed over the file once written.
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path temporary = path.string() + ".temp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mod_pack OBJECT SIDECAR FOLDER\n");
        return 1;
    }
    std::vector<std::uint8_t> object;
    std::vector<std::uint8_t> sidecar;
    if (!read_file(argv[1], object) || !read_file(argv[2], sidecar)) {
        std::fprintf(stderr, "mod_pack: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    mod_pack::PackedMod mod;
    std::string error;
    if (!mod_pack::pack_mod(object, std::string(sidecar.begin(), sidecar.end()), mod, error)) {
        std::fprintf(stderr, "mod_pack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[3];
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (!write_file(folder / "mod_syms.bin", mod.symbols) || !write_file(folder / "mod_binary.bin", mod.binary)) {
        std::fprintf(stderr, "mod_pack: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
