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
    TFormats Formats;
    std::vector<ListRow> FullRows;
    std::vector<ListRow> UniqueRows;
};

// The package directory of --package: the given one, or the program directory like the window.
std::string PackageDirectory(const std::string& option);

// Verifies the package (CommandFailure with the window's message when that fails) and loads it.
LoadedPackage LoadVerifiedPackage(const std::string& directory);
