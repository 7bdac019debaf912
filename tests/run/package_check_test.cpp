// Verification of a package: which of the three messages applies, on real files and real digests.
#include "run/package_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "digest/md5.h"
#include "platform/app_error.h"

namespace {

namespace fs = std::filesystem;

class PackageCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("package_check_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        package_ = PackageIn(dir_.string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WritePdf() { std::ofstream(package_.BrandedPDF, std::ios::binary) << "%PDF-1.4\n%%EOF\n"; }
    void WriteVariables(const std::string& firstLine) {
        std::ofstream(package_.Variables, std::ios::binary) << firstLine << "\r\n1^a^b^Text^1^^k\r\n";
    }
    std::string PdfDigest() { return DigestToHex(FileDigest(package_.BrandedPDF)); }

    fs::path dir_;
    PackagePaths package_;
};

TEST_F(PackageCheckTest, PathsAreThePackageFilesInTheFolder) {
    EXPECT_EQ(PackageIn("/opt/pkg").BrandedPDF, "/opt/pkg/file.dat");
    EXPECT_EQ(PackageIn("/opt/pkg/").Variables, "/opt/pkg/variables.dat");
    EXPECT_EQ(PackageIn("/opt/pkg").Preview, "/opt/pkg/test.pdf");
}

TEST_F(PackageCheckTest, EachProblemGivesItsMessage) {
    EXPECT_EQ(VerifyPackage(package_), PackageCheck::NoVariablesFile);  // nothing there: variables first
    WritePdf();
    EXPECT_EQ(VerifyPackage(package_), PackageCheck::NoVariablesFile);
    WriteVariables(PdfDigest());
    EXPECT_EQ(VerifyPackage(package_), PackageCheck::Ok);
    fs::remove(package_.BrandedPDF);
    EXPECT_EQ(VerifyPackage(package_), PackageCheck::NoBrandedPDF);

    EXPECT_EQ(PackageCheckMessage(PackageCheck::Ok), "");
    EXPECT_EQ(PackageCheckMessage(PackageCheck::NoVariablesFile),
              "Your variables configuration file don't exists. Please reinstall again!");
    EXPECT_EQ(PackageCheckMessage(PackageCheck::NoBrandedPDF),
              "Your rebrandable pdf don't exists. Please reinstall again!");
    EXPECT_EQ(PackageCheckMessage(PackageCheck::DigestMismatch),
              "You are attempting to rebrand another file. You can only rebrand a unique rebrandable pdf!");
}

TEST_F(PackageCheckTest, DigestMustMatchExactly) {
    WritePdf();
    const std::string digest = PdfDigest();
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* name;
        std::string firstLine;
    } cases[] = {{"capital letters", upper},
                 {"trailing blank", digest + " "},
                 {"leading blank", " " + digest},
                 {"another file's digest", std::string(32, '0')},
                 {"a record instead", "1^a^b^Text^1^^k"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteVariables(c.firstLine);
        EXPECT_EQ(VerifyPackage(package_), PackageCheck::DigestMismatch);
    }
}

// The check that reads the PDF into memory answers as VerifyPackage does, and hands over the checked bytes
// exactly when the package is good and the PDF could be read whole.
TEST_F(PackageCheckTest, ReadingCheckAnswersAlikeAndKeepsTheBytesItChecked) {
    const auto expectAlike = [&](PackageCheck expected, bool withBytes) {
        std::string digest;
        std::shared_ptr<const std::string> bytes = std::make_shared<const std::string>("stale");
        EXPECT_EQ(VerifyPackage(package_), expected);
        EXPECT_EQ(VerifyPackageReading(package_, &digest, bytes), expected);
        EXPECT_EQ(bytes != nullptr, withBytes);
        if (withBytes) {
            EXPECT_EQ(DigestToHex(BytesDigest(bytes->data(), bytes->size())), digest);
        }
    };
    expectAlike(PackageCheck::NoVariablesFile, false);
    WritePdf();
    WriteVariables(PdfDigest());
    expectAlike(PackageCheck::Ok, true);
    WriteVariables(std::string(32, '0'));
    expectAlike(PackageCheck::DigestMismatch, false);
    // A folder named file.dat is no branded PDF, whatever digest the variables file expects.
    fs::remove(package_.BrandedPDF);
    fs::create_directory(package_.BrandedPDF);
    WriteVariables(DigestToHex(BytesDigest("", 0)));
    expectAlike(PackageCheck::NoBrandedPDF, false);
}

// The check for a run whose engine checks the digest as it opens the PDF leaves the digest to that open
// only where the open answers alike (a readable regular file, a digest of the form of one): everything
// else answers as VerifyPackage does.
TEST_F(PackageCheckTest, CheckForACheckedOpenLeavesOnlyTheDigestToIt) {
    WritePdf();
    const std::string digest = PdfDigest();
    const struct {
        const char* name;
        std::string firstLine;
        PackageCheck expected;
    } cases[] = {{"the PDF's digest", digest, PackageCheck::Ok},
                 {"another file's digest: left to the open", std::string(32, '0'), PackageCheck::Ok},
                 {"capital letters", "ABCDEF" + std::string(26, '0'), PackageCheck::DigestMismatch},
                 {"trailing blank", digest + " ", PackageCheck::DigestMismatch},
                 {"empty first line", "", PackageCheck::DigestMismatch}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteVariables(c.firstLine);
        std::string expectedDigest;
        EXPECT_EQ(VerifyPackageForCheckedOpen(package_, &expectedDigest), c.expected);
        EXPECT_EQ(expectedDigest, c.firstLine);
    }
    // Files the open cannot read are hashed here, as VerifyPackage hashes them.
    WriteVariables(DigestToHex(BytesDigest("", 0)));
    fs::remove(package_.BrandedPDF);
    EXPECT_EQ(VerifyPackageForCheckedOpen(package_, nullptr), PackageCheck::NoBrandedPDF);
    ASSERT_EQ(::mkfifo(package_.BrandedPDF.c_str(), 0600), 0);
    EXPECT_EQ(VerifyPackageForCheckedOpen(package_, nullptr), VerifyPackage(package_));
    EXPECT_EQ(VerifyPackageForCheckedOpen(package_, nullptr), PackageCheck::Ok);  // a FIFO hashes as empty
    WriteVariables(std::string(32, '0'));
    EXPECT_EQ(VerifyPackageForCheckedOpen(package_, nullptr), PackageCheck::DigestMismatch);
}

TEST_F(PackageCheckTest, EmptyVariablesFileIsAnError) {
    WritePdf();
    std::ofstream(package_.Variables).close();
    EXPECT_THROW(VerifyPackage(package_), AppError);
}

}  // namespace
