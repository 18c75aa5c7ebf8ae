/*
 * Starts child processes with posix_spawnp and follows them to their end. A ChildProcess goes from
 * start to wait, or to release when someone else will reap it; pid_ above 0 means a child is still
 * owed a reaping. For a capturing child, wait also empties the pipe into output_ while it runs, so
 * that the child cannot stall on a full pipe. The free functions at the end are short uses of that
 * class.
 */
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zanth::platform {

namespace {

constexpr int poll_slice_ms = 20;
// Upper limit on waiting for a killed child to be reaped after a cancel.
constexpr auto cancel_grace = std::chrono::milliseconds(5000);

// A child ended by signal 9 gives 128 + 9 = 137, the shell convention; an ordinary exit with 137
// looks the same.
int exit_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

// waitpid that retries on interruption; returns the pid, 0 (still running) or -1.
pid_t wait_pid(int pid, int& status, int options) {
    for (;;) {
        pid_t r = ::waitpid(pid, &status, options);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// Owns the spawn attribute and file-action objects for the duration of one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // The kill comes first, or the blocking wait below would last as long as the child cares
        // to run.
        kill_group();
        int status = 0;
        wait_pid(pid_, status, 0);
    }
    close_pipe();
}

bool ChildProcess::start(const std::vector<std::string>& args, const ChildOutput& output,
                         std::string& error) {
    // A second start would overwrite pid_ and lose the only handle on the first child.
    if (pid_ > 0) {
        error = "a child is already running";
        return false;
    }
    if (args.empty()) {
        error = "empty command";
        return false;
    }
    output_.clear();
    SpawnSetup setup;

    int log_fd = -1;
    int pipe_fds[2] = {-1, -1};
    if (output.kind == ChildOutput::Kind::append_to_file && !output.file.empty()) {
        log_fd = ::open(output.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (log_fd >= 0) {
            // File actions run in the order they are added, so the copies to 1 and 2 must precede
            // the closing of everything from 3 up, which takes log_fd with it. The copies do not
            // inherit close-on-exec.
            posix_spawn_file_actions_adddup2(&setup.actions, log_fd, 1);
            posix_spawn_file_actions_adddup2(&setup.actions, log_fd, 2);
        }
    } else if (output.kind == ChildOutput::Kind::capture) {
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
            error = std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_adddup2(&setup.actions, pipe_fds[1], 1);
        posix_spawn_file_actions_adddup2(&setup.actions, pipe_fds[1], 2);
    }
    // Close-on-exec is set on our own descriptors, but libraries may open theirs without
    // it: closing everything above the standard three keeps the lock and any other file
    // out of every child.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    // Own process group (so a cancel can end the whole tree), no blocked signals, and no
    // signal dispositions inherited from us (an ignored SIGPIPE, for one).
    sigset_t mask;
    sigemptyset(&mask);
    sigset_t defaults;
    sigfillset(&defaults);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set
    // to reset.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group whose id is the child's own pid; kill_group relies on this when it
    // signals -pid_.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigmask(&setup.attr, &mask);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers refer to the strings in `args`, which outlive the spawn call; the list must end
    // with a null.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
    if (log_fd >= 0) ::close(log_fd);
    // The parent's copy of the write end has to go, or reading the pipe would never reach end of
    // file.
    if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
    if (rc != 0) {
        if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
        // posix_spawnp returns the error number itself, so `rc` is used here and not errno.
        error = std::string("cannot start ") + args[0] + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    if (pipe_fds[0] >= 0) {
        // Grandchildren may keep the pipe open after the child ended, so reads never block.
        ::fcntl(pipe_fds[0], F_SETFL, ::fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
        pipe_fd_ = pipe_fds[0];
    }
    return true;
}

// Reads whatever is there now and returns once the pipe would block, keeping it open for the next
// call.
void ChildProcess::drain_pipe() {
    if (pipe_fd_ < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(pipe_fd_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero means that every write end is closed. Closing ours takes it out of the poll set in
        // wait(), which would otherwise wake at once on each turn.
        if (n == 0) close_pipe();
        return;
    }
}

void ChildProcess::close_pipe() {
    if (pipe_fd_ >= 0) ::close(pipe_fd_);
    pipe_fd_ = -1;
}

// Clearing pid_ keeps the destructor from killing the child that is handed over.
int ChildProcess::release() {
    close_pipe();
    int pid = pid_;
    pid_ = -1;
    return pid;
}

void ChildProcess::kill_group() {
    // The child is not reaped before this, so its id still names its group.
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

int ChildProcess::wait(const std::atomic<uint8_t>* cancel) {
    if (pid_ <= 0) return process_not_started;
    int status = 0;
    // With no flag to watch and no pipe to empty, a plain blocking wait is enough.
    if (cancel == nullptr && pipe_fd_ < 0) {
        pid_t r = wait_pid(pid_, status, 0);
        pid_ = -1;
        return r < 0 ? process_not_started : exit_status(status);
    }
    // A pidfd wakes the wait as soon as the child ends; without one (older kernels) the
    // wait falls back to plain slices.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        if (pipe_fd_ >= 0) fds[count++] = {pipe_fd_, POLLIN, 0};
        if (pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
        if (count > 0) {
            ::poll(fds, count, poll_slice_ms);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(poll_slice_ms));
        }
        drain_pipe();
        pid_t r = wait_pid(pid_, status, WNOHANG);
        // The child's end is tested before the cancel flag, so a child that has already finished
        // reports its real status even when the flag is set.
        if (r != 0) {
            if (pidfd >= 0) ::close(pidfd);
            // Output written between the first drain and the child's end is picked up here. The
            // pipe is then closed even if a grandchild still holds the other end, so the wait does
            // not hang on it.
            drain_pipe();
            close_pipe();
            pid_ = -1;
            return r < 0 ? process_not_started : exit_status(status);
        }
        if (cancel != nullptr && (cancel->load() & 1u) != 0) break;
    }
    if (pidfd >= 0) ::close(pidfd);
    kill_group();
    auto deadline = std::chrono::steady_clock::now() + cancel_grace;
    // A kill takes effect with some delay, so the child is checked every 5 ms until it is reaped,
    // waitpid fails or the grace time is over.
    while (wait_pid(pid_, status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    drain_pipe();
    close_pipe();
    pid_ = -1;
    return process_cancelled;
}

int run_process(const std::vector<std::string>& words, const std::filesystem::path& log) {
    ChildProcess child;
    std::string error;
    ChildOutput output;
    if (!log.empty()) output = {ChildOutput::Kind::append_to_file, log};
    if (!child.start(words, output, error)) return process_not_started;
    return child.wait();
}

int run_process_cancellable(const std::vector<std::string>& command, const std::filesystem::path& log,
                            const std::atomic<uint8_t>* cancel) {
    if (cancel == nullptr) return run_process(command, log);
    ChildProcess child;
    std::string error;
    ChildOutput output;
    if (!log.empty()) output = {ChildOutput::Kind::append_to_file, log};
    if (!child.start(command, output, error)) return process_not_started;
    return child.wait(cancel);
}

int run_process_captured(const std::vector<std::string>& command, std::string& output,
                         const std::atomic<uint8_t>* cancel) {
    ChildProcess child;
    std::string error;
    if (!child.start(command, {ChildOutput::Kind::capture, {}}, error)) {
        output = error;
        return process_not_started;
    }
    int result = child.wait(cancel);
    // Copied after a cancel too, so the caller gets what was read up to then.
    output = child.output();
    return result;
}

bool start_detached(const std::vector<std::string>& command) {
    ChildProcess child;
    std::string error;
    if (!child.start(command, {}, error)) return false;
    // The thread takes only the id, because `child` is gone when this function returns. Without
    // its waitpid the ended child would stay a zombie.
    std::thread([pid = child.release()] {
        int status = 0;
        wait_pid(pid, status, 0);
    }).detach();
    return true;
}

// Backslashes are special only in front of a quote, so they are counted and written once the next
// character is known.
std::string windows_command_line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // An empty word must be quoted or it would vanish; a word such as C:\dir goes in
        // unchanged.
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : word) {
            if (c == '\\') {
                ++backslashes;
            } else if (c == '"') {
                // Each pending backslash is doubled and one more escapes the quote: a\"b, with one
                // backslash, is written with three before the quote.
                line.append(2 * backslashes + 1, '\\');
                line += '"';
                backslashes = 0;
            } else {
                line.append(backslashes, '\\');
                line += c;
                backslashes = 0;
            }
        }
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

} // namespace zanth::platform
