// The package a run works on (the branded PDF "file.dat" and its variables file "variables.dat" in one
// folder) and the check that the two belong together. Shared by the window and the command line.
#pragma once

#include <memory>
#include <string>

struct PackagePaths {
    std::string Directory;   // with its trailing separator
    std::string BrandedPDF;  // Directory + "file.dat"
    std::string Variables;   // Directory + "variables.dat"
    std::string Preview;     // Directory + "test.pdf"
};

// The package files in directory (a trailing separator is added when missing).
PackagePaths PackageIn(const std::string& directory);

enum class PackageCheck {
    Ok,
    NoVariablesFile,  // no variables file
    NoBrandedPDF,     // no branded PDF
    DigestMismatch,   // the branded PDF is not the one the variables file was made for
};

// Verifies the package: both files exist and the digest of the branded PDF equals the first line of the
// variables file exactly (letter case significant, no trimming). A variables file that cannot be read or
// has no first line raises AppError.
// The first line of the variables file is stored in expectedDigest when it is given.
PackageCheck VerifyPackage(const PackagePaths& package, std::string* expectedDigest = nullptr);

// VerifyPackage for a run that opens the branded PDF checked against the digest (the engine hashes it
// through the very descriptor it reads it from, and the run ends with the DigestMismatch message when it
// differs): the digest is left to that open wherever it answers as VerifyPackage would, that is for a
// regular file that can be opened, is no larger than the engine reads, and an expected digest that is the
// form of one (32 lower-case hexadecimal digits). The branded PDF is hashed here otherwise. Ok thus means
// that every other step passed and the digest is still to be checked by the open.
PackageCheck VerifyPackageForCheckedOpen(const PackagePaths& package, std::string* expectedDigest);

// The branded PDF read once into memory and checked against the digest on those very bytes, so that what
// the engine parses is exactly what passed the check (the file may be replaced at any time).
struct VerifiedPDF {
    PackageCheck Result = PackageCheck::NoBrandedPDF;  // NoBrandedPDF: missing, unreadable or too large
    std::shared_ptr<const std::string> Bytes;          // set exactly when Result is Ok
};
VerifiedPDF ReadVerifiedPDF(const std::string& path, const std::string& expectedDigest);

// VerifyPackage, with the branded PDF read into memory once and its digest checked on those bytes, which
// brandedBytes receives when the result is Ok (a run can import them instead of reading the file again).
// A file that cannot be read whole is checked as VerifyPackage checks it, and brandedBytes stays empty.
PackageCheck VerifyPackageReading(const PackagePaths& package, std::string* expectedDigest,
                                  std::shared_ptr<const std::string>& brandedBytes);

// The text the user is shown for a result; empty for Ok.
std::string PackageCheckMessage(PackageCheck result);
