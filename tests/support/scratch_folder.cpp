#include "tests/support/scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace testsupport {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // A test may have taken the owner's rights away (to provoke a write failure); give them back first.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& content) const {
    const std::string file = PathOf(name);
    WriteBytes(file, content);
    return file;
}

}  // namespace testsupport
