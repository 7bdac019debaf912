// The libraries a shared library file names as its direct dependencies (its DT_NEEDED entries), read from
// the file's dynamic section without loading it.
#pragma once

#include <string>
#include <vector>

// The names, in the file's order. Empty when the file cannot be read, is not an ELF file of this
// platform's class and byte order, or its dynamic section is damaged.
std::vector<std::string> NeededLibraries(const std::string& path);
