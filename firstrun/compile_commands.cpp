#include "firstrun/compile_commands.h"

#include "firstrun/manifest.h"

#include <algorithm>
#include <system_error>

namespace zanth::firstrun {

namespace fs = std::filesystem;

namespace {

// Translated C is machine-made and full of harmless warnings: they are silenced. Strict
// aliasing stays off because the translated code reads guest memory through casts.
const std::vector<std::string> c_flags{
    "-std=gnu11", "-O2", "-w", "-DNDEBUG", "-fno-strict-aliasing", "-fPIC", "-fvisibility=hidden"};
const std::vector<std::string> cxx_flags{"-std=c++20", "-O2",   "-w",
                                         "-DNDEBUG",   "-fPIC", "-fvisibility=hidden"};

// The microcode glue and the translated microcode share the host's data-memory image under
// its exported name and use SSE4.1 vector code.
const std::vector<std::string> rsp_flags{"-Ddmem=zanth_game_dmem", "-msse4.1"};

// A path as a command argument: its own bytes (on Linux the name as the file system holds it),
// so that converting a name that is not UTF-8 can never fail.
std::string arg(const fs::path& path) {
    return path.string();
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::vector<fs::path> translated_sources(const fs::path& work) {
    std::vector<fs::path> sources;
    std::error_code ec;
    fs::directory_iterator it(work / "VexililedFuncs", ec);
    if (ec) return sources;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        if (name.rfind("funcs_", 0) == 0 && path.extension() == ".c") sources.push_back(path);
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

CompileCommands::CompileCommands(Toolchain toolchain, const fs::path& resources, const fs::path& work,
                                 std::string_view code_class)
    : toolchain_(std::move(toolchain)), resources_(resources), work_(arg(work)), code_class_(code_class) {
    include_flags_ = {"-I" + arg(resources / "sdk" / "include"), "-I" + arg(resources / "sdk" / "src"),
                      "-I" + work_ + "/VexililedFuncs"};
}

std::vector<CompileJob> CompileCommands::c_jobs(const std::vector<fs::path>& sources) {
    std::vector<CompileJob> jobs;
    jobs.reserve(sources.size());
    for (const fs::path& source : sources) {
        std::string object = work_ + "/obj/" + arg(source.stem()) + ".o";
        object_list_.push_back(object);
        CompileJob job{toolchain_.cc};
        append(job, toolchain_.flags);
        append(job, c_flags);
        append(job, include_flags_);
        append(job, {"-c", arg(source), "-o", object});
        jobs.push_back(std::move(job));
    }
    return jobs;
}

CompileJob CompileCommands::make_cxx_job(const std::string& source, const std::string& object,
                                         const std::vector<std::string>& extra_flags) {
    CompileJob job{toolchain_.cxx};
    append(job, toolchain_.flags);
    append(job, cxx_flags);
    append(job, include_flags_);
    append(job, extra_flags);
    append(job, {"-c", source, "-o", object});
    object_list_.push_back(object);
    return job;
}

std::vector<CompileJob> CompileCommands::cxx_jobs() {
    const fs::path game = resources_ / "sdk" / "game";
    std::vector<CompileJob> jobs;
    // One argument: the define expands to the class name as a string literal.
    jobs.push_back(make_cxx_job(arg(game / "game_lib.cpp"), work_ + "/obj/game_lib.o",
                                {"-DZANTH_CODE_CLASS=\"" + code_class_ + "\""}));
    jobs.push_back(make_cxx_job(arg(game / "game_rsp.cpp"), work_ + "/obj/game_rsp.o", rsp_flags));
    jobs.push_back(make_cxx_job(work_ + "/n_aspMain.cpp", work_ + "/obj/n_aspMain.o", rsp_flags));
    return jobs;
}

CompileJob CompileCommands::link_job() const {
    CompileJob job{toolchain_.cxx};
    append(job, toolchain_.flags);
    append(job, {"-shared", "-o", work_ + "/" + library_file_name(code_class_)});
    append(job, object_list_);
    return job;
}

} // namespace zanth::firstrun
