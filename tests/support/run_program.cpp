/*
 * Ties process start, waiting and output capture together for one blocking run.
 */
#include "tests/support/run_program.h"

#include "tests/support/start_program.h"

namespace testsupport {

ToolResult RunTool(const std::vector<std::string>& argv, bool withStderr) {
    CaptureFile capture;
    const pid_t pid = StartProgram(argv, capture.Descriptor(), withStderr ? capture.Descriptor() : -1);
    ToolResult result;
    if (pid < 0) {
        result.output = "cannot start " + argv[0];
        return result;
    }
    // Wait before reading: only after the exit has the program written all its output to the file.
    result.exitCode = WaitForExit(pid);
    result.output = capture.Contents();
    return result;
}

}  // namespace testsupport
