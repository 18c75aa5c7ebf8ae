#include "firstrun/build_worker.h"

#include "firstrun/active_progress.h"
#include "firstrun/code_blob.h"
#include "firstrun/compile_commands.h"
#include "firstrun/compile_jobs.h"
#include "firstrun/first_run_log.h"
#include "firstrun/key_file.h"
#include "firstrun/manifest.h"
#include "firstrun/recipe.h"
#include "firstrun/stage_timer.h"
#include "firstrun/tool_run.h"
#include "firstrun/toolchain.h"
#include "firstrun/whole_file.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/utf8.h"

#include <xxhash.h>

#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace zanth::firstrun {

namespace fs = std::filesystem;

namespace {

// A translator's file name: Windows builds carry ".exe".
std::string tool_name(std::string_view base) {
    return std::string(base) + (std::string_view(platform::library_extension()) == "dll" ? ".exe" : "");
}

// Step 1: an empty work folder with "logs" and "obj".
bool make_work_folder(const fs::path& work, std::string& error) {
    std::error_code ec;
    if (!fs::remove(work, ec) && ec == std::errc::directory_not_empty) fs::remove_all(work, ec);
    ec.clear();
    fs::create_directories(work / "logs", ec);
    if (!ec) fs::create_directories(work / "obj", ec);
    if (ec) {
        error = "cannot create the build folder " + platform::escaped_path(work) + ": " + ec.message();
        return false;
    }
    return true;
}

// Stage 1: the ROM's code blob, checked against the recipe's digest, into the work folder.
bool check_code_blob(const VersionInfo& version, const fs::path& rom, const fs::path& work,
                     std::string& error) {
    // The ROM is brought into big-endian order first, so that a ROM handed over as a
    // byte-swapped dump checks the same as its stored copy.
    std::vector<uint8_t> blob;
    if (!extract_code_blob_from_file(version, rom, blob, error)) return false;
    fs::path class_folder = resources_folder / "classes" / std::string(version.code_class);
    std::string keys = read_text_file(class_folder / "blob.txt");
    std::string expected = read_key_file(keys, "xxh3." + std::string(version.short_id));
    std::string actual = hex64(XXH3_64bits(blob.data(), blob.size()));
    if (expected.empty()) {
        error = "this release has no recipe for " + std::string(version.title) +
                " yet (it can build: " + read_key_file(keys, "versions") + ").";
        return false;
    }
    if (actual != expected) {
        error = "this ROM's code is not the code this release was prepared for (" +
                std::string(version.short_id) + ": code blob " + actual + ", expected " + expected +
                "). The ROM is probably a modified dump.";
        return false;
    }
    if (!write_file(work / "codeblob.bin", blob.data(), blob.size())) {
        error = "cannot write the code blob into " + platform::escaped_path(work);
        return false;
    }
    return true;
}

// Stages 2 and 3: one translator over its configuration copied from the recipe. False with
// error set when it failed or left no `output`; false with error untouched when cancelled.
bool run_translator(std::string_view tool, const fs::path& class_folder, const fs::path& work,
                    const std::vector<std::string_view>& configs, const fs::path& output,
                    const char* log_name, std::string& error) {
    for (std::string_view config : configs) {
        std::error_code ignored; // a missing recipe file shows up as the translator's failure
        fs::copy_file(class_folder / config, work / config, fs::copy_options::skip_existing, ignored);
    }
    fs::path log_path = work / "logs" / log_name;
    // Arguments carry the paths' own bytes, so a folder whose name is not UTF-8 still works.
    CompileJob command{(resources_folder / "tools" / tool_name(tool)).string(),
                       (work / configs.front()).string()};
    int result = run_tool(command, log_path, cancel_flag());
    if (result == platform::process_cancelled) return false;
    std::error_code ec;
    if (result != 0 || !fs::exists(output, ec)) {
        error = std::string(tool) + " failed (exit " + std::to_string(result) + "):\n" + log_tail(log_path);
        return false;
    }
    return true;
}

// Step 10: the new library replaces the old one by a rename, so a working library is never
// deleted before its successor is there. Only the manifest goes first, so that a failure
// from here on leaves a library without a manifest, which the next start rebuilds.
bool place_library(const fs::path& built, const fs::path& library, std::string& error) {
    std::error_code ec;
    fs::remove(stamp_path(library), ec);
    fs::rename(built, library, ec);
    if (!ec) return true;
    // A rename that fails (another file system, say) becomes a copy under a temporary name
    // that is then renamed: the old library is never truncated in place while it may be
    // mapped by a running process.
    fs::path temporary = library;
    temporary += ".new";
    fs::copy_file(built, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, library, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = "cannot place the library at " + platform::escaped_path(library) + ": " + ec.message();
        return false;
    }
    return true;
}

// Steps 11 and 12: the placed library read back, and its manifest written through a
// temporary file.
bool write_manifest(const fs::path& library, const std::string& line1, uint64_t& size, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!read_file(library, bytes) || bytes.empty()) {
        error = "cannot read back the library at " + platform::escaped_path(library);
        return false;
    }
    size = bytes.size();
    std::string text = line1 + "lib=" + hex64(XXH3_64bits(bytes.data(), bytes.size())) +
                       " size=" + std::to_string(bytes.size()) + "\n";
    fs::path stamp = stamp_path(library);
    fs::path temporary = stamp;
    temporary += ".tmp";
    if (!write_file(temporary, text.data(), text.size())) {
        error = "cannot write " + platform::escaped_path(temporary);
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, stamp, ec);
    if (ec) {
        error = "cannot write " + platform::escaped_path(stamp) + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

fs::path work_folder(const fs::path& game_folder, std::string_view code_class) {
    return game_folder / ("work-" + std::string(code_class));
}

bool build_worker(const VersionInfo& version, const fs::path& rom, const fs::path& game_folder,
                  const fs::path& library, const std::string& manifest_line1, bool keep_work,
                  std::string& error) {
    const fs::path work = work_folder(game_folder, version.code_class);
    if (!make_work_folder(work, error)) return false;
    stage_timings.clear();
    const int64_t t0 = steady_now_ns();

    StageTimer find_compiler(0);
    Toolchain toolchain;
    if (!find_toolchain(resources_folder, toolchain, error)) {
        set_failure_kind(FailureKind::no_compiler);
        return false;
    }
    say("[first-run]   using %s", toolchain.description.c_str());
    find_compiler.finish();
    if (cancel_requested()) return false;

    StageTimer read_rom(1);
    if (!check_code_blob(version, rom, work, error)) return false;
    read_rom.finish();
    if (cancel_requested()) return false;

    const fs::path class_folder = resources_folder / "classes" / std::string(version.code_class);
    StageTimer translate(2);
    if (!run_translator("N64Vexil", class_folder, work, {"zanth1.host.toml", "zanth1.host.syms.toml"},
                        work / "VexililedFuncs" / "funcs.h", "n64vexil.log", error)) {
        return false;
    }
    translate.finish();

    StageTimer translate_audio(3);
    if (!run_translator("RSPVexil", class_folder, work, {"zanth1.aspMain.toml"}, work / "n_aspMain.cpp",
                        "rspvexil.log", error)) {
        return false;
    }
    translate_audio.finish();

    CompileCommands commands(toolchain, resources_folder, work, version.code_class);
    std::vector<fs::path> sources = translated_sources(work);
    std::vector<CompileJob> c_jobs = commands.c_jobs(sources);
    StageTimer compile(4, std::to_string(sources.size()) + " files on " +
                              std::to_string(configured_build_jobs()) + " threads");
    if (active_progress != nullptr) active_progress->total.exchange(static_cast<int32_t>(c_jobs.size()));
    if (!run_jobs(c_jobs, work / "logs", "cc", error) || cancel_requested()) return false;
    compile.finish();

    StageTimer compile_glue(5);
    std::vector<CompileJob> cxx_jobs = commands.cxx_jobs();
    if (active_progress != nullptr) active_progress->total.exchange(static_cast<int32_t>(cxx_jobs.size()));
    if (!run_jobs(cxx_jobs, work / "logs", "cxx", error) || cancel_requested()) return false;
    compile_glue.finish();

    StageTimer link(6);
    fs::path link_log = work / "logs" / "link.log";
    int linked = run_tool(commands.link_job(), link_log, cancel_flag());
    if (linked == platform::process_cancelled) return false;
    if (linked != 0) {
        error =
            "linking the game library failed (exit " + std::to_string(linked) + "):\n" + log_tail(link_log);
        return false;
    }
    uint64_t size = 0;
    if (!place_library(work / library_file_name(version.code_class), library, error)) return false;
    if (!write_manifest(library, manifest_line1, size, error)) return false;
    link.finish();

    if (active_progress != nullptr) active_progress->stage.exchange(stage_finished);
    say("[first-run] done in %.1f s; library %s (%.1f MB)", seconds_since(t0),
        platform::escaped_path(library).c_str(), static_cast<double>(size) / 1048576.0);
    say("%s", timings_line().c_str());
    if (!keep_work) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    return true;
}

void remove_work_folder(const fs::path& folder) {
    std::error_code last;
    for (int attempt = 0; attempt < 40; ++attempt) {
        last.clear();
        fs::remove_all(folder, last);
        std::error_code status_error;
        if (!fs::exists(folder, status_error) || status_error) return;
        if (attempt + 1 < 40) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    log("could not remove %s: %s", platform::escaped_path(folder).c_str(), last.message().c_str());
}

} // namespace zanth::firstrun
