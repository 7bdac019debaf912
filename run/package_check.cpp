#include "run/package_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "digest/md5.h"
#include "platform/app_error.h"
#include "platform/file_descriptor.h"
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

namespace {

// The engine reads no larger document either.
constexpr std::uint64_t kLargestBrandedPDF = 2ull * 1024 * 1024 * 1024;

// The whole regular file at path, or nullptr when it cannot be read.
std::shared_ptr<std::string> ReadRegularFile(const std::string& path) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kLargestBrandedPDF)
        return nullptr;
    auto bytes = std::make_shared<std::string>();
    bytes->reserve(static_cast<size_t>(info.st_size));  // one allocation of the size, not doubling past it
    // Read to the end, whatever the size said: the file may grow or shrink while it is read.
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return nullptr;
        if (got == 0) break;
        bytes->append(chunk, static_cast<size_t>(got));
        if (bytes->size() > kLargestBrandedPDF) return nullptr;
    }
    return bytes;
}

}  // namespace

VerifiedPDF ReadVerifiedPDF(const std::string& path, const std::string& expectedDigest) {
    VerifiedPDF verified;
    std::shared_ptr<std::string> bytes = ReadRegularFile(path);
    if (!bytes) return verified;
    if (DigestToHex(BytesDigest(bytes->data(), bytes->size())) != expectedDigest) {
        verified.Result = PackageCheck::DigestMismatch;
        return verified;
    }
    verified.Result = PackageCheck::Ok;
    verified.Bytes = std::move(bytes);
    return verified;
}

namespace {

// VerifyPackage's steps, the last of them (the branded PDF against the expected digest) left to matches.
template <typename Matches>
PackageCheck CheckPackage(const PackagePaths& package, std::string* expectedDigestOut,
                          const Matches& matches) {
    if (!FileExists(package.Variables)) return PackageCheck::NoVariablesFile;
    const std::vector<std::string> lines = ReadLines(package.Variables);
    if (lines.empty()) throw AppError("The variables file \"" + package.Variables + "\" is empty.");
    const std::string& expectedDigest = lines.front();
    if (expectedDigestOut != nullptr) *expectedDigestOut = expectedDigest;
    if (!FileExists(package.BrandedPDF)) return PackageCheck::NoBrandedPDF;
    return matches(expectedDigest) ? PackageCheck::Ok : PackageCheck::DigestMismatch;
}

bool FileMatches(const std::string& path, const std::string& expectedDigest) {
    return DigestToHex(FileDigest(path)) == expectedDigest;
}

bool IsHexDigest(const std::string& text) {
    constexpr size_t kHexDigits = 32;
    if (text.size() != kHexDigits) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Whether the engine's checked open of path gives the answer VerifyPackage would: it tells a differing
// digest apart only for a file it can open and is willing to read, and only for an expected text that is
// a whole digest (it refuses an empty one as a failure of its own and reads the text only up to a NUL).
bool CheckedOpenDecides(const std::string& path, const std::string& expectedDigest) {
    if (!IsHexDigest(expectedDigest)) return false;
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    return file.get() >= 0 && fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) <= kLargestBrandedPDF;
}

}  // namespace

PackageCheck VerifyPackage(const PackagePaths& package, std::string* expectedDigestOut) {
    return CheckPackage(package, expectedDigestOut, [&](const std::string& expectedDigest) {
        return FileMatches(package.BrandedPDF, expectedDigest);
    });
}

PackageCheck VerifyPackageForCheckedOpen(const PackagePaths& package, std::string* expectedDigestOut) {
    return CheckPackage(package, expectedDigestOut, [&](const std::string& expectedDigest) {
        return CheckedOpenDecides(package.BrandedPDF, expectedDigest) ||
               FileMatches(package.BrandedPDF, expectedDigest);
    });
}

PackageCheck VerifyPackageReading(const PackagePaths& package, std::string* expectedDigestOut,
                                  std::shared_ptr<const std::string>& brandedBytes) {
    brandedBytes.reset();
    return CheckPackage(package, expectedDigestOut, [&](const std::string& expectedDigest) {
        VerifiedPDF verified = ReadVerifiedPDF(package.BrandedPDF, expectedDigest);
        if (verified.Result == PackageCheck::Ok) brandedBytes = std::move(verified.Bytes);
        if (verified.Result != PackageCheck::NoBrandedPDF) return verified.Result == PackageCheck::Ok;
        // Not readable whole: checked as VerifyPackage checks it; the run reads the file itself.
        return FileMatches(package.BrandedPDF, expectedDigest);
    });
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
