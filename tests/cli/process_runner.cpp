#include "tests/cli/process_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

extern char** environ;

namespace {

// An unnamed temporary file that collects one output stream.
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
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
        return text;
    }

  private:
    std::FILE* file_;
};

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv) {
    CaptureFile out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Descriptor(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.Descriptor(), 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ProcessResult result;
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = out.Contents();
    result.Err = err.Contents();
    return result;
}
