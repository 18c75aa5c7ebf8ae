// Runs the built program as a child process (argument vector, no shell) with extra
// environment variables, and collects its exit status and both output streams. A run may
// take its standard input from the test, line by line, while the test reads what it wrote.
#pragma once

#include "temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

extern char** environ;

namespace zanth_test {

struct ProgramRun {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
    // The run was asked to quit because its caller's hang guard ran out, before what it waited for.
    bool outlasted_limit = false;
};

inline std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where a child's standard input comes from.
enum class Input { inherited, piped };

// A run of `program` as a child process. `environment` entries replace or add variables; names in
// `unset` are removed. The child starts in `folder` when it is given. Runs are console runs
// (ZANTH_UI=0) unless the caller sets ZANTH_UI: a first-run window would wait for a player. With
// piped input the test writes the child's standard input.
class ProgramProcess {
public:
    ProgramProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment = {},
                   const std::vector<std::string>& unset = {}, const std::filesystem::path& folder = {},
                   Input input = Input::inherited) {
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

        // Both ends close on exec, so that the child's only copy is its standard input and it sees the
        // end of the input when the test closes its end.
        int input_pipe[2] = {-1, -1};
        if (input == Input::piped && pipe2(input_pipe, O_CLOEXEC) == 0) input_ = input_pipe[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input_ >= 0) posix_spawn_file_actions_adddup2(&actions, input_pipe[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (input_ >= 0) ::close(input_pipe[0]);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess() {
        close_input();
        if (child_ != 0 && !ended_) {
            ::kill(child_, SIGKILL);
            wait();
        }
    }

    // Writes to the child's piped input; false once the child no longer reads it.
    bool write_input(const std::string& text) {
        ::signal(SIGPIPE, SIG_IGN);
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = input_ < 0 ? -1 : ::write(input_, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Ends the child's piped input.
    void close_input() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // What the child wrote to its standard output so far.
    std::string output() const { return read_whole(out_path()); }
    // What the child wrote to its standard error so far.
    std::string errors() const { return read_whole(err_path()); }

    // Whether the program still runs (false once it has ended or when it could not start).
    bool running() {
        if (child_ == 0 || ended_) return false;
        const pid_t done = waitpid(child_, &wait_status_, WNOHANG);
        if (done == child_) ended_ = true;
        return !ended_;
    }

    // Asks the program to end as a player closing its window would: SDL turns the signal into a quit
    // event, and the program ends through its quit path.
    void ask_to_quit() {
        if (running()) ::kill(child_, SIGTERM);
    }

    ProgramRun wait() {
        ProgramRun run;
        if (child_ == 0) return run;
        while (!ended_) {
            if (waitpid(child_, &wait_status_, 0) == child_) ended_ = true;
        }
        if (WIFEXITED(wait_status_)) run.status = WEXITSTATUS(wait_status_);
        run.out = read_whole(out_path());
        run.err = read_whole(err_path());
        return run;
    }

private:
    std::string out_path() const { return (streams_.path() / "out").string(); }
    std::string err_path() const { return (streams_.path() / "err").string(); }

    TempFolder streams_;
    int input_ = -1; // the test's end of the child's piped input
    pid_t child_ = 0;
    int wait_status_ = 0;
    bool ended_ = false;
};

// Runs `program` to its end.
inline ProgramRun run_program_at(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& environment = {},
                                 const std::vector<std::string>& unset = {},
                                 const std::filesystem::path& folder = {}) {
    return ProgramProcess(program, args, environment, unset, folder).wait();
}

// Runs `program` until `done()` holds (asked every tenth of a second), then asks it to quit; `done`
// may also take the running process, to look at what it has printed. How long that takes depends on
// the machine; `limit_seconds` only keeps a run whose condition never comes from hanging the suite: it
// is then asked to quit all the same, the run says so, and the caller's checks say what was missing.
template <typename Done>
ProgramRun run_program_until(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& environment,
                             const std::vector<std::string>& unset, Done done, double limit_seconds = 600) {
    ProgramProcess process(program, args, environment, unset);
    const auto reached = [&] {
        if constexpr (std::is_invocable_v<Done&, const ProgramProcess&>) {
            return done(std::as_const(process));
        } else {
            return done();
        }
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_seconds);
    bool outlasted = false;
    while (process.running() && !reached()) {
        if (std::chrono::steady_clock::now() >= limit) {
            outlasted = process.running();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    process.ask_to_quit();
    ProgramRun run = process.wait();
    run.outlasted_limit = outlasted;
    return run;
}

// Runs `program` until it ends by itself. `limit_seconds` is only a hang guard: a run still going then
// is asked to quit, and says so.
inline ProgramRun run_program_to_its_end(const std::filesystem::path& program,
                                         const std::vector<std::string>& args,
                                         const std::map<std::string, std::string>& environment,
                                         const std::vector<std::string>& unset, double limit_seconds = 600) {
    return run_program_until(program, args, environment, unset, [] { return false; }, limit_seconds);
}

#ifdef ZANTH_PROGRAM
// The same with the program this test suite was built for.
inline ProgramRun run_program(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& environment = {},
                              const std::vector<std::string>& unset = {},
                              const std::filesystem::path& folder = {}) {
    return run_program_at(ZANTH_PROGRAM, args, environment, unset, folder);
}
#endif

} // namespace zanth_test
