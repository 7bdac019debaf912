// A verified package as the commands use it: its paths, its records and the two lists the window would
// show for them.
#pragma once

#include <string>
#include <vector>

#include "run/package_check.h"
#include "run/run_rows.h"
#include "variables/UGeneral.h"

struct LoadedPackage {
    PackagePaths Paths;
    std::string ExpectedDigest;  // the variables file's first line
    TFormats Formats;
    std::vector<ListRow> FullRows;
    std::vector<ListRow> UniqueRows;
};

// The package directory of --package: the given one, or the program directory like the window.
std::string PackageDirectory(const std::string& option);

// Writing a copy over the package's own PDF or variables file (by any name: links included) would break
// the package for every later run: the message refusing output, or "" when output is no package file.
std::string PackageFileProblem(const std::string& output, const PackagePaths& package);

// Verifies the package (CommandFailure with the window's message when that fails) and loads it.
LoadedPackage LoadVerifiedPackage(const std::string& directory);
