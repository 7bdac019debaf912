// Runs a program as a child process and measures it (through the launcher bench_measure_child): wall-clock
// time and peak resident memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;     // maximum resident set size
    int status = -1;        // exit status, -1 when it did not exit normally
    double cpuSeconds = 0;  // processor time, user and system, of all its threads
};

// Runs argv (looked up in PATH unless it holds a slash) with its output discarded.
ChildRun Measure(const std::vector<std::string>& argv);

// Like Measure, and fails (std::runtime_error naming the program) unless it exits with one of okStatuses.
ChildRun MeasureOk(const std::vector<std::string>& argv, const std::vector<int>& okStatuses = {0});

// Runs every command (looked up in PATH unless it holds a slash), their output discarded, with at most atOnce
// of them running at a time: the wall-clock seconds from the first start to the last end and the processor
// time of them all. Throws std::runtime_error naming a command that did not exit with status 0.
struct PoolRun {
    double seconds = 0;
    double cpuSeconds = 0;
};
PoolRun RunAtOnce(const std::vector<std::vector<std::string>>& commands, int atOnce);

// Runs work in a forked child and waits for it; throws std::runtime_error when it fails. Heavy preparation
// (making documents, hashing them) goes there, so that this process stays small: a child's peak memory as
// the kernel reports it is never below the peak of the process that started it.
void InChild(const std::function<void()>& work);

// The system's load averages as "1min 5min 15min".
std::string LoadAverage();

}  // namespace bench
