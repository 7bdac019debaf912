// Verification of a package: which of the three messages applies, on real files and real digests.
#include "run/package_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

TEST_F(PackageCheckTest, EmptyVariablesFileIsAnError) {
    WritePdf();
    std::ofstream(package_.Variables).close();
    EXPECT_THROW(VerifyPackage(package_), AppError);
}

}  // namespace
