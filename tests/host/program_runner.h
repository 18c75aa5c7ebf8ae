// Runs the built program as a child process (argument vector, no shell) with extra
// environment variables, and collects its exit status and both output streams.
#pragma once

#include "temp_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace zanth_test {

struct ProgramRun {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `program`. `environment` entries replace or add variables; names in `unset` are
// removed. The child starts in `folder` when it is given. Runs are console runs
// (ZANTH_UI=0) unless the caller sets ZANTH_UI: a first-run window would wait for a player.
inline ProgramRun run_program_at(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& environment = {},
                                 const std::vector<std::string>& unset = {},
                                 const std::filesystem::path& folder = {}) {
    TempFolder streams;
    const std::string out_path = (streams.path() / "out").string();
    const std::string err_path = (streams.path() / "err").string();

    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_words;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item(*entry);
        const std::string name = item.substr(0, item.find('='));
        bool drop = environment.count(name) > 0;
        for (const std::string& gone : unset) drop = drop || gone == name;
        if (!drop) env_words.push_back(item);
    }
    for (const auto& [name, value] : environment) env_words.push_back(name + "=" + value);
    if (environment.count("ZANTH_UI") == 0) {
        std::erase_if(env_words, [](const std::string& item) { return item.starts_with("ZANTH_UI="); });
        env_words.push_back("ZANTH_UI=0");
    }
    std::vector<char*> envp;
    for (std::string& word : env_words) envp.push_back(word.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    ProgramRun run;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) == -1) {
    }
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    run.out = read_whole(out_path);
    run.err = read_whole(err_path);
    return run;
}

// The same with the program this test suite was built for.
inline ProgramRun run_program(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& environment = {},
                              const std::vector<std::string>& unset = {},
                              const std::filesystem::path& folder = {}) {
    return run_program_at(ZANTH_PROGRAM, args, environment, unset, folder);
}

} // namespace zanth_test
