/*
 * Starts a program, waits for its exit and returns its exit code with its output; stdout goes to a
 * capture file read after the exit, while stderr goes to a second such file or to a
 * pseudo-terminal, which is drained before the wait.
 */
#include "tests/cli/process_runner.h"

#include <pty.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/start_program.h"

namespace {

pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd) {
    const pid_t pid = testsupport::StartProgram(argv, stdoutFd, stderrFd);
    if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv) {
    testsupport::CaptureFile out, err;
    ProcessResult result;
    result.ExitCode = testsupport::WaitForExit(Spawn(argv, out.Descriptor(), err.Descriptor()));
    result.Out = out.Contents();
    result.Err = err.Contents();
    return result;
}

ProcessResult RunProcessWithTerminalStderr(const std::vector<std::string>& argv) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");
    testsupport::CaptureFile out;
    const pid_t pid = Spawn(argv, out.Descriptor(), slave);
    // If this copy stayed open, read would never see the terminal closed and would wait on after
    // the program has ended.
    close(slave);
    ProcessResult result;
    // Read while the program runs, so that it never blocks on a full terminal; EIO once it has closed it.
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) result.Err.append(buffer, n);
    close(master);
    result.ExitCode = testsupport::WaitForExit(pid);
    result.Out = out.Contents();
    return result;
}
