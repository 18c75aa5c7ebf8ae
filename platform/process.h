// Child processes: started from an argument vector (never through a shell), each in a
// process group of its own so that a cancel ends the child together with everything it
// started, with standard output and error going to a log file, to the caller, or into memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zanth::platform {

// Results that are not exit statuses.
inline constexpr int process_not_started = -1;
inline constexpr int process_cancelled = -2;

// Where a child's standard output and standard error go. Standard input is always the
// parent's.
struct ChildOutput {
    enum class Kind { inherit, append_to_file, capture };
    Kind kind = Kind::inherit;
    std::filesystem::path file; // for append_to_file; when it cannot be opened the child inherits
};

// One running child. Only descriptors 0, 1 and 2 reach it: every other descriptor of this
// process is closed in the child, so it never holds our locks or files.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running when its owner goes away is killed with its group and reaped.
    ~ChildProcess();

    // Starts args[0] (searched on PATH when it holds no '/') with the arguments as given.
    // False with the system's reason when the list is empty or the program cannot start.
    bool start(const std::vector<std::string>& args, const ChildOutput& output, std::string& error);

    int pid() const { return pid_; }

    // Waits until the child ends and returns its exit status (128 + the signal number when
    // a signal ended it). When `cancel` is given it is polled every 20 ms; once its bit 0 is
    // set the child's whole group is killed and the result is process_cancelled.
    int wait(const std::atomic<uint8_t>* cancel = nullptr);

    // Kills the child and every process of its group; the child is reaped by wait().
    void kill_group();

    // Gives the child up without waiting for it and returns its id; the caller reaps it.
    int release();

    // What a capturing child wrote so far (complete after wait()).
    const std::string& output() const { return output_; }

private:
    void drain_pipe();
    void close_pipe();

    int pid_ = -1;
    int pipe_fd_ = -1;
    std::string output_;
};

// Runs a command to its end with its output appended to `log` (inherited when `log` is
// empty or cannot be opened). Exit status, or process_not_started.
int run_process(const std::vector<std::string>& words, const std::filesystem::path& log);

// As run_process, but ends the command and all it started once bit 0 of `*cancel` is set
// (then process_cancelled). Without a flag it is run_process.
int run_process_cancellable(const std::vector<std::string>& command, const std::filesystem::path& log,
                            const std::atomic<uint8_t>* cancel);

// Runs a command with its standard output and error collected into `output` (the reason,
// when it cannot start).
int run_process_captured(const std::vector<std::string>& command, std::string& output,
                         const std::atomic<uint8_t>* cancel = nullptr);

// Starts a command and leaves it running; a background thread reaps it when it ends.
bool start_detached(const std::vector<std::string>& command);

// The Windows command line that the Microsoft C runtime splits back into exactly `words`
// (UTF-8 in, UTF-8 out): needed only where a command line is handed to a Windows program.
std::string windows_command_line(const std::vector<std::string>& words);

} // namespace zanth::platform
