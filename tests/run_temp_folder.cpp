// Every test program keeps its temporary files in one folder of its own under the system's temporary
// folder, and removes it when the program ends. TMPDIR names it, so the folders of the tests' own
// helpers, the files of the code under test and the programs the tests start (death-test children
// that re-run a fixture included) all land in it: a child that ends with _Exit, or a test whose
// clean-up never ran, leaves nothing behind once the program is done.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class RunTempFolder {
public:
    RunTempFolder() {
        std::error_code error;
        const std::filesystem::path system = std::filesystem::temp_directory_path(error);
        if (error) return;
        std::random_device random;
        while (path_.empty()) {
            const std::filesystem::path candidate = system / ("zanth-test-run-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
            // Nowhere to make it: the tests keep the system's folder.
            if (error) return;
        }
        owner_ = ::getpid();
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~RunTempFolder() {
        // A forked death-test child that ends through exit() comes here too: only the program that
        // made the folder removes it.
        if (path_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunTempFolder(const RunTempFolder&) = delete;
    RunTempFolder& operator=(const RunTempFolder&) = delete;

private:
    std::filesystem::path path_;
    pid_t owner_ = 0;
};

// Made before, and removed after, every other object of the program with static storage, so that no
// path is taken from the system's folder before TMPDIR names this one.
__attribute__((init_priority(101))) const RunTempFolder run_temp_folder;

} // namespace
