// The shared scratch folder and file reading, under the names the platform tests use.
#pragma once

#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

using testsupport::ScratchFolder;

inline std::string ReadFile(const std::string& path) {
    return testsupport::ReadBytes(path);
}
