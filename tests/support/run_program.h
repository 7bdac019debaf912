// Runs a program with an argument vector (no shell involved; the name is looked up in PATH unless it holds
// a slash), stdin from /dev/null, and collects its exit status and what it printed.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ToolResult {
    int exitCode = -1;   // -1 when the program did not start or did not exit normally
    std::string output;  // stdout, with stderr interleaved unless it was left out
};

// Runs the program; its stderr goes into the output too, or is discarded. A program that cannot be
// started gives exit code -1 and says so in the output.
ToolResult RunTool(const std::vector<std::string>& argv, bool withStderr = true);

}  // namespace testsupport
