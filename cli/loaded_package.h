// A verified package as the commands use it: its paths, its records and the two lists the window would
// show for them.
#pragma once

#include <memory>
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
    // The branded PDF's bytes on which the digest was checked, when the load was asked to keep them and the
    // file could be read whole; else empty.
    std::shared_ptr<const std::string> BrandedBytes;
};

// The package directory of --package: the given one, or the program directory like the window.
std::string PackageDirectory(const std::string& option);

// Writing a copy over the package's own PDF or variables file (by any name: links included) would break
// the package for every later run: the message refusing output, or "" when output is no package file.
std::string PackageFileProblem(const std::string& output, const PackagePaths& package);

// How the branded PDF's digest is checked when a package is loaded.
enum class DigestCheck {
    Now,              // hashed as the package is loaded
    NowKeepingBytes,  // read into memory, hashed and kept (BrandedBytes) for runs that import them
    AtCheckedOpen,    // left to the run's checked open wherever that answers alike
                      // (VerifyPackageForCheckedOpen)
};

// Verifies the package (CommandFailure with the window's message when that fails) and loads it. With
// NowKeepingBytes the branded PDF is read into memory for the check and kept (BrandedBytes), so that runs
// import the very bytes checked without reading and digesting the file again. With AtCheckedOpen the file
// is hashed once, by the run that opens it with ExpectedDigest.
LoadedPackage LoadVerifiedPackage(const std::string& directory, DigestCheck digest = DigestCheck::Now);
