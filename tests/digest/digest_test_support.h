// Helpers of the digest tests: a scratch folder per test and coreutils' md5sum as the independent check.
#pragma once

#include <stdexcept>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

using testsupport::ScratchFolder;

// The digest text md5sum prints for the file.
inline std::string Md5sumOf(const std::string& path) {
    const testsupport::ToolResult md5sum = testsupport::RunTool({"md5sum", path}, false);
    if (md5sum.output.size() < 32) throw std::runtime_error("md5sum gave no digest for " + path);
    return md5sum.output.substr(0, 32);
}
