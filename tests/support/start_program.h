// The pieces every program runner of the tests is made of: a file that collects an output stream, starting
// a program without a shell, and waiting for it. Inline, so that a test that compiles only a runner's
// source (and links no helper library) can use them too.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// An unnamed temporary file that collects one output stream; a file never blocks the program the way a
// full pipe would.
class CaptureFile {
  public:
    CaptureFile() : file_(std::tmpfile()) {
        if (!file_) throw std::runtime_error("cannot create a capture file");
    }
    ~CaptureFile() { std::fclose(file_); }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    int Descriptor() const { return fileno(file_); }
    std::string Contents() {
        std::string text;
        std::rewind(file_);
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
        return text;
    }

  private:
    std::FILE* file_;
};

// Starts argv (the name is looked up in PATH unless it holds a slash) with stdin from /dev/null and stdout
// and stderr on the given descriptors; a negative stderrFd sends stderr to /dev/null. The process id, or
// -1 when the program cannot be started.
inline pid_t StartProgram(const std::vector<std::string>& argv, int stdoutFd, int stderrFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    if (stderrFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The program's exit status; -1 when it did not exit normally.
inline int WaitForExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
