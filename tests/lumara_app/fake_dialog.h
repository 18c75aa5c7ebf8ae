// A stand-in desktop dialog program on PATH for dialog tests, and a scoped environment variable.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zanth_test {

// Sets an environment variable (or unsets it with nullopt) for the scope, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// A stand-in dialog program of the given name, alone on PATH for the test's duration.
class FakeDialog {
public:
    FakeDialog(const std::filesystem::path& folder, const char* name, const std::string& body)
        : args_(folder / "args.txt"), path_("PATH", (folder / "bin").string()) {
        std::filesystem::create_directories(folder / "bin");
        const std::filesystem::path program = folder / "bin" / name;
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args_.string() << "'\n" << body << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    std::string args() const {
        std::ifstream in(args_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path args_;
    ScopedEnv path_;
};

} // namespace zanth_test
