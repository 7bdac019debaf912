#include "run/package_check.h"

#include "digest/md5.h"
#include "platform/app_error.h"
#include "platform/files.h"
#include "variables/UGeneral.h"

PackagePaths PackageIn(const std::string& directory) {
    PackagePaths paths;
    paths.Directory = directory;
    if (paths.Directory.empty() || paths.Directory.back() != '/') paths.Directory += '/';
    paths.BrandedPDF = paths.Directory + "file.dat";
    paths.Variables = paths.Directory + "variables.dat";
    paths.Preview = paths.Directory + "test.pdf";
    return paths;
}

PackageCheck VerifyPackage(const PackagePaths& package) {
    if (!FileExists(package.Variables)) return PackageCheck::NoVariablesFile;
    const std::vector<std::string> lines = ReadLines(package.Variables);
    if (lines.empty()) throw AppError("The variables file \"" + package.Variables + "\" is empty.");
    const std::string& expectedDigest = lines.front();
    if (!FileExists(package.BrandedPDF)) return PackageCheck::NoBrandedPDF;
    if (DigestToHex(FileDigest(package.BrandedPDF)) != expectedDigest) return PackageCheck::DigestMismatch;
    return PackageCheck::Ok;
}

std::string PackageCheckMessage(PackageCheck result) {
    switch (result) {
        case PackageCheck::Ok:
            return "";
        case PackageCheck::NoVariablesFile:
            return "Your variables configuration file don't exists. Please reinstall again!";
        case PackageCheck::NoBrandedPDF:
            return "Your rebrandable pdf don't exists. Please reinstall again!";
        case PackageCheck::DigestMismatch:
            return "You are attempting to rebrand another file. You can only rebrand a unique rebrandable "
                   "pdf!";
    }
    return "";
}
