#include "platform/open_with_viewer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// An absolute path can neither be taken for an option (a leading '-') nor for a URL ("http:...").
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

bool OpenWithDesktopViewer(const std::string& path) {
    if (path.empty()) return false;
    std::string program = "xdg-open";
    std::string document = AbsolutePath(path);
    std::vector<char*> arguments = {program.data(), document.data(), nullptr};

    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) return false;

    // The opener may run as long as the viewer does; a detached thread waits for it so that the caller
    // never blocks and the ended process does not stay a zombie.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
