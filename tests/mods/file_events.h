// The names of the files renamed into some folders, in the order the kernel saw the renames: a
// file written through a temporary copy takes its name by a rename, so this is the order in which
// finished files appeared.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace mod_test {

class FileEvents {
public:
    explicit FileEvents(std::initializer_list<std::filesystem::path> folders)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("inotify_init1 failed");
        for (const std::filesystem::path& folder : folders) {
            if (inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO) < 0) {
                throw std::runtime_error("inotify_add_watch failed");
            }
        }
    }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;
    ~FileEvents() { ::close(fd_); }

    // Every rename seen so far, oldest first.
    std::vector<std::string> renamed_into() {
        alignas(inotify_event) char buffer[4096];
        while (true) {
            const ssize_t got = ::read(fd_, buffer, sizeof(buffer));
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names_.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names_;
    }

private:
    int fd_;
    std::vector<std::string> names_;
};

} // namespace mod_test
