// Runs an outside tool (an oracle such as sha1sum) from an argument vector and
// collects its standard output and exit status.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace fixtures {

struct ToolRun {
    int status = -1; // exit status, -1 when the tool could not be started or did not exit
    std::string out;
    std::string err;
};

inline std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fd);
    return text;
}

// The tool starts in `folder` when it is given.
inline ToolRun run_tool(const std::vector<std::string>& args, const std::string& folder = {}) {
    ToolRun run;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0) return run;
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Small outputs only: stdout is drained before stderr.
    run.out = drain(out_pipe[0]);
    run.err = drain(err_pipe[0]);
    if (spawned != 0) return run;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    return run;
}

inline bool tool_exists(const std::string& name) {
    return run_tool({name, "--version"}).status == 0;
}

} // namespace fixtures
