/*
 * Resolves the /proc/self/exe link, so the result does not depend on the working directory.
 */
#include "platform/program_dir.h"

#include <filesystem>
#include <system_error>

#include "platform/app_error.h"

std::string ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path()) {
        throw AppError("Cannot find the program's folder: " + error.message());
    }
    std::string folder = executable.parent_path().string();
    // An executable in the root folder has the parent "/", which already ends in a slash.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}
