// A whole file read or written as bytes.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& file);
// Replaces the file's content with bytes.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace testsupport
