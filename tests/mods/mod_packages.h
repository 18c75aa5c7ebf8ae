// Mod packages for tests, written at test time: "mod.json" texts, folders of files, and zip archives
// that Info-ZIP's zip makes from them.
#pragma once

#include "tests/zip/zip_tools.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace mod_test {

using Files = std::vector<std::pair<std::string, zip_test::Bytes>>;

// A valid "mod.json" of a mod for `game_id`; `extra` is spliced in as further members.
inline zip_test::Bytes manifest(const std::string& id, const std::string& game_id = "zanth1",
                                const std::string& extra = "") {
    return zip_test::as_bytes(
        R"({"game_id": ")" + game_id + R"(", "id": ")" + id + R"(", "display_name": "Mod )" + id +
        R"(", "version": "1.2.3", "authors": ["Ann"], "minimum_vexil_version": "0.1.0")" + extra + "}");
}

// A folder holding the files.
inline std::filesystem::path folder_package(const std::filesystem::path& path, const Files& files) {
    std::filesystem::create_directories(path);
    for (const auto& [name, bytes] : files) zip_test::write_bytes(path / name, bytes);
    return path;
}

// A zip archive of the files (at least one), made by zip from a scratch folder beside it.
inline std::filesystem::path zip_package(const std::filesystem::path& path, const Files& files) {
    const std::filesystem::path scratch = path.parent_path() / (path.filename().string() + ".files");
    folder_package(scratch, files);
    std::vector<std::string> args{"zip", "-q", path.string()};
    for (const auto& file : files) args.push_back(file.first);
    zip_test::run_ok(args, scratch);
    std::filesystem::remove_all(scratch);
    return path;
}

} // namespace mod_test
