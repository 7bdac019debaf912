#include "tests/cli/process_runner.h"

#include <fcntl.h>
#include <pty.h>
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

pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv) {
    CaptureFile out, err;
    ProcessResult result;
    result.ExitCode = WaitFor(Spawn(argv, out.Descriptor(), err.Descriptor()));
    result.Out = out.Contents();
    result.Err = err.Contents();
    return result;
}

ProcessResult RunProcessWithTerminalStderr(const std::vector<std::string>& argv) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");
    CaptureFile out;
    const pid_t pid = Spawn(argv, out.Descriptor(), slave);
    close(slave);
    ProcessResult result;
    // Read while the program runs, so that it never blocks on a full terminal; EIO once it has closed it.
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) result.Err.append(buffer, n);
    close(master);
    result.ExitCode = WaitFor(pid);
    result.Out = out.Contents();
    return result;
}
