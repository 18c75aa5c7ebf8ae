// The compile and link commands of the game library: which sources are compiled with which
// arguments, and the order in which their objects are linked. Plain data, built before any
// of them runs; the compile-job pool and the tool runner execute them.
#pragma once

#include "firstrun/tool_run.h"
#include "firstrun/toolchain.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::firstrun {

// The work folder's translated C sources: "funcs_*.c" (case-sensitive) in
// work/"VexililedFuncs", in path order (funcs_10.c before funcs_2.c). Empty when the folder
// cannot be read.
std::vector<std::filesystem::path> translated_sources(const std::filesystem::path& work);

// The commands of one build. Every compile job appends its object to object_list() as the
// job is made, so the link takes the C objects first, in source order, then the glue.
class CompileCommands {
public:
    CompileCommands(Toolchain toolchain, const std::filesystem::path& resources,
                    const std::filesystem::path& work, std::string_view code_class);

    // One C job per source, in the given order.
    std::vector<CompileJob> c_jobs(const std::vector<std::filesystem::path>& sources);

    // One C++ job; its object is appended to the object list.
    CompileJob make_cxx_job(const std::string& source, const std::string& object,
                            const std::vector<std::string>& extra_flags);

    // The library glue, the audio-microcode glue and the translated audio microcode.
    std::vector<CompileJob> cxx_jobs();

    // Links the object list into work/library_file_name(class).
    CompileJob link_job() const;

    const std::vector<std::string>& object_list() const { return object_list_; }
    const std::vector<std::string>& include_flags() const { return include_flags_; }

private:
    Toolchain toolchain_;
    std::filesystem::path resources_;
    std::string work_; // UTF-8; "/..." pieces are appended as plain text
    std::string code_class_;
    std::vector<std::string> include_flags_;
    std::vector<std::string> object_list_;
};

} // namespace zanth::firstrun
