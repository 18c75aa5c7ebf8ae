// Runs a list of compile commands on a small pool of threads: each free thread takes the
// next command, every command has its own log, finished commands count into the build
// progress, and nothing new starts after the first failure or a cancel request.
#pragma once

#include "firstrun/tool_run.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::firstrun {

// False when a job failed; `error` then holds the first failure's text (name + " job " + i
// + " failed (exit " + code + "):\n" + the end of its log). A job ended by a cancel request
// is no failure: a cancelled run returns true and the caller tests the request itself.
// Logs are log_folder/(name + "-" + i + ".log").
bool run_jobs(const std::vector<CompileJob>& jobs, const std::filesystem::path& log_folder,
              std::string_view name, std::string& error);

} // namespace zanth::firstrun
