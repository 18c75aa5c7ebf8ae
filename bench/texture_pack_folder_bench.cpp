// Loading a folder texture pack's database the way the renderer does at its start: the folder opened,
// "lumara.json" read and every entry resolved against the pack's files. Three packs:
// - 600,000 entries whose paths name files that do not exist (a 45 MB database), in folders that do
//   not exist either or in folders that do: goal a few seconds;
// - 100,000 entries, each with its PNG in one of 100 folders, whose first bytes are read: goal a few
//   seconds;
// - one PNG 3,000 folders deep, found by its name: goal well under a second, the depth refused.
// Each figure is the wall-clock seconds of one load (load_s).
#include "lumara/textures/replacement_database.h"
#include "lumara/textures/replacement_packs.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with its contents at the end.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& name) : path_(fs::temp_directory_path() / name) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// One entry per path given by `path(i)`, hash i + 1.
template <class Path> std::string database(int count, Path path) {
    std::string text = R"({"configuration": {"hashVersion": 5}, "textures": [)";
    for (int i = 0; i < count; ++i) {
        const std::string hash = Lumara::ReplacementDatabase::hashToString(uint64_t(i) + 1);
        text += (i ? ",\n" : "\n");
        text +=
            R"({"path": ")" + path(i, hash) + R"(", "hashes": {"lumara": ")" + hash + R"(", "rice": ""}})";
    }
    return text + "]}";
}

// Opens the pack and loads its database once per iteration; the table's size must be `resolved`.
void measureLoad(benchmark::State& state, const fs::path& pack, size_t resolved) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Lumara::ReplacementPackKind kind;
        std::unique_ptr<Lumara::FileSystem> fileSystem = Lumara::openReplacementPack({pack, ""}, kind);
        Lumara::ReplacementDatabase database;
        Lumara::ResolvedPathMap table;
        Lumara::ReplacementPathSet preload;
        if (fileSystem) Lumara::loadReplacementDatabase(*fileSystem, pack, 0, database, table, preload);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (table.size() != resolved) {
            state.SkipWithError(("resolved " + std::to_string(table.size()) + " entries").c_str());
            break;
        }
    }
    state.counters["load_s"] = seconds / double(state.iterations());
}

// Argument 0: the 64 folders the paths name are missing too; 1: they are there, empty.
void BM_FolderPackOfMissingPaths(benchmark::State& state) {
    const BenchFolder pack("zanth-bench-missing-paths");
    writeText(pack.path() / "lumara.json", database(600000, [](int i, const std::string& hash) {
                  return "textures/level-" + std::to_string(i % 64) + "/objects/" + hash;
              }));
    writeText(pack.path() / "textures" / "readme.txt", "none of the database's files");
    for (int level = 0; level < 64 && state.range(0) == 1; ++level) {
        fs::create_directories(pack.path() / "textures" / ("level-" + std::to_string(level)) / "objects");
    }
    measureLoad(state, pack.path(), 0);
}
BENCHMARK(BM_FolderPackOfMissingPaths)->Unit(benchmark::kSecond)->Iterations(2)->Arg(0)->Arg(1);

void BM_FolderPackOfExistingPaths(benchmark::State& state) {
    const BenchFolder pack("zanth-bench-existing-paths");
    constexpr int count = 100000;
    const auto path = [](int i, const std::string& hash) {
        return "textures/" + std::to_string(i % 100) + "/" + hash;
    };
    writeText(pack.path() / "lumara.json", database(count, path));
    for (int i = 0; i < count; ++i) {
        const std::string hash = Lumara::ReplacementDatabase::hashToString(uint64_t(i) + 1);
        if (i < 100) fs::create_directories(pack.path() / "textures" / std::to_string(i));
        std::ofstream(pack.path() / (path(i, hash) + ".png"), std::ios::binary) << "\x89PNG";
    }
    measureLoad(state, pack.path(), count);
}
BENCHMARK(BM_FolderPackOfExistingPaths)->Unit(benchmark::kSecond)->Iterations(2);

// Made one level at a time from the level above, since the whole path is longer than the system takes.
void BM_FolderPackNestedDeep(benchmark::State& state) {
    const BenchFolder pack("zanth-bench-nested-deep");
    const std::string hash = Lumara::ReplacementDatabase::hashToString(1);
    writeText(pack.path() / "lumara.json",
              database(1, [](int, const std::string&) { return std::string(); }));
    int folder = open(pack.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < int(state.range(0)) && folder >= 0; ++level) {
        mkdirat(folder, "d", 0755);
        const int inner = openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = inner;
    }
    if (folder < 0) {
        state.SkipWithError("the folders were not made");
        return;
    }
    const int image = openat(folder, (hash + ".png").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    close(image);
    close(folder);
    measureLoad(state, pack.path(), 0);
}
BENCHMARK(BM_FolderPackNestedDeep)->Unit(benchmark::kSecond)->Iterations(1)->Arg(3000)->Arg(10000);

} // namespace
