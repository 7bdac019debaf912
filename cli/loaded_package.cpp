/*
 * Finds a package, verifies it and only then builds the records and lists from its variables file.
 * The chosen digest mode decides which verifying function runs, and each of them receives the
 * place for the expected digest.
 */
#include "cli/loaded_package.h"

#include <filesystem>
#include <system_error>

#include "cli/command_errors.h"
#include "platform/program_dir.h"

std::string PackageDirectory(const std::string& option) {
    return option.empty() ? ProgramDirectory() : option;
}

std::string PackageFileProblem(const std::string& output, const PackagePaths& package) {
    std::error_code ec;
    // Compares the files themselves rather than their names. The error_code form does not throw
    // when the output does not exist yet; the result is then false and the output is accepted.
    if (std::filesystem::equivalent(output, package.BrandedPDF, ec) ||
        std::filesystem::equivalent(output, package.Variables, ec)) {
        return "the output \"" + output + "\" is a file of the package itself";
    }
    return "";
}

namespace {

PackageCheck Verify(LoadedPackage& package, DigestCheck digest) {
    switch (digest) {
        case DigestCheck::NowKeepingBytes:
            return VerifyPackageReading(package.Paths, &package.ExpectedDigest, package.BrandedBytes);
        case DigestCheck::AtCheckedOpen:
            return VerifyPackageForCheckedOpen(package.Paths, &package.ExpectedDigest);
        case DigestCheck::Now:
            break;
    }
    return VerifyPackage(package.Paths, &package.ExpectedDigest);
}

}  // namespace

LoadedPackage LoadVerifiedPackage(const std::string& directory, DigestCheck digest) {
    LoadedPackage package;
    package.Paths = PackageIn(directory);
    // Must come before LoadAll, so that the variables of a package that fails the check are never
    // parsed.
    const PackageCheck check = Verify(package, digest);
    if (check != PackageCheck::Ok) throw CommandFailure(PackageCheckMessage(check));
    package.Formats.LoadAll(package.Paths.Variables);
    package.FullRows = FullListRows(package.Formats);
    package.UniqueRows = UniqueListRows(package.FullRows);
    return package;
}
