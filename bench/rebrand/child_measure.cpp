/*
 * Starts programs as child processes and reports their time, memory and exit status. Measure runs
 * one command through a launcher that sends its figures back over a pipe, and MeasureOk adds a
 * check of the status. RunAtOnce starts commands directly, keeps a limited number running and adds
 * up their processor time as they end. InChild runs a function of this program in a fork, for work
 * that should not enlarge the calling process.
 */
#include "bench/rebrand/child_measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

extern char** environ;

namespace bench {

ChildRun Measure(const std::vector<std::string>& argv) {
    // The launcher beside this program does the measuring (see measure_child.c).
    static const std::string launcher =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_measure_child").string();
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in this order in the child: the pipe's write end becomes standard output
    // first, and only then are both original descriptors closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> args{const_cast<char*>(launcher.c_str())};
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds the write end open, the read loop below would never see the end of
    // the file.
    close(out[1]);
    std::string report;
    char buffer[256];
    // Reading to the end comes before waitpid, so the launcher cannot be stuck on a full pipe
    // while this process waits for it.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    ChildRun run;
    // The result still holds its defaults here, so a launcher that did not start is reported as
    // status -1.
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    long peakKiB = 0;
    // The report is four numbers: seconds, peak in KiB, exit status, processor seconds. Anything
    // shorter counts as a failed run.
    if (std::sscanf(report.c_str(), "%lf %ld %d %lf", &run.seconds, &peakKiB, &run.status, &run.cpuSeconds) !=
        4)
        run.status = -1;
    run.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    return run;
}

namespace {

std::string CommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
    return line;
}

}  // namespace

ChildRun MeasureOk(const std::vector<std::string>& argv, const std::vector<int>& okStatuses) {
    ChildRun run = Measure(argv);
    if (std::find(okStatuses.begin(), okStatuses.end(), run.status) == okStatuses.end())
        throw std::runtime_error("failed (exit status " + std::to_string(run.status) +
                                 "): " + CommandLine(argv));
    return run;
}

PoolRun RunAtOnce(const std::vector<std::vector<std::string>>& commands, int atOnce) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::map<pid_t, size_t> running;  // pid -> index of its command
    std::string failed;
    PoolRun pool;
    // Waits for whichever child ends next, adds its processor time and frees its place. It takes
    // any child of this process, so no other may be running: an unknown pid throws. Only the first
    // failed command is remembered.
    const auto waitOne = [&] {
        int status = 0;
        struct rusage usage {};
        const pid_t pid = wait4(-1, &status, 0, &usage);
        const auto found = running.find(pid);
        if (found == running.end()) throw std::runtime_error("wait4 failed");
        pool.cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && failed.empty())
            failed = CommandLine(commands[found->second]);
        running.erase(found);
    };
    const auto start = std::chrono::steady_clock::now();
    // After a failure no further command starts, but those already running are still waited for
    // before the exception is thrown. An atOnce of 0 or less is treated as 1.
    for (size_t i = 0; i < commands.size() && failed.empty(); ++i) {
        while (static_cast<int>(running.size()) >= std::max(1, atOnce)) waitOne();
        std::vector<char*> args;
        for (const std::string& arg : commands[i]) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
            failed = CommandLine(commands[i]);
            break;
        }
        running.emplace(pid, i);
    }
    while (!running.empty()) waitOne();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!failed.empty()) throw std::runtime_error("failed: " + failed);
    pool.seconds = seconds.count();
    return pool;
}

void InChild(const std::function<void()>& work) {
    // Output still buffered here would be copied by the fork and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int status = 0;
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_rebrand: %s\n", e.what());
            status = 1;
        }
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the parent; it does
        // not flush stdio either, so the flush has to come first.
        _exit(status);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the preparation failed");
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    // The figures are passed on as text, unparsed; if the file cannot be read, only the two spaces
    // remain.
    return one + " " + five + " " + fifteen;
}

}  // namespace bench
