#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

// An unnamed temporary file that collects the program's output; a file never blocks the program the way
// a full pipe would.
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

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, bool withStderr) {
    CaptureFile capture;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, capture.Descriptor(), 1);
    if (withStderr) {
        posix_spawn_file_actions_adddup2(&actions, capture.Descriptor(), 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ToolResult result;
    if (spawned != 0) {
        result.output = "cannot start " + argv[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = capture.Contents();
    return result;
}

}  // namespace testsupport
