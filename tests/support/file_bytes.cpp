/*
 * Copies whole files to and from strings through binary streams, so that line endings stay as they
 * are and zero bytes survive.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
