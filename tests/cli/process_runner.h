// Runs a program with an argument vector (no shell), stdin from /dev/null, and collects its exit status,
// stdout and stderr.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int ExitCode = -1;  // -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv);

// The same with stderr on a pseudo-terminal (as when a user runs the program); Err holds what the
// program wrote to it.
ProcessResult RunProcessWithTerminalStderr(const std::vector<std::string>& argv);
