/*
 * Tests the file helpers against real files, folders and symbolic links in a scratch folder that
 * each test creates for itself. Results are checked both by return value and by what is on disk
 * afterwards, so a failed operation must also leave existing content and the entry count
 * unchanged.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/program_dir.h"
#include "tests/platform/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ProgramDirectoryTest, IsTheExecutablesFolderWithTrailingSlash) {
    const std::string folder = ProgramDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Both sides are made canonical, so symbolic links and the trailing slash do not affect the
    // comparison.
    EXPECT_EQ(fs::canonical(folder), fs::canonical(TEST_EXECUTABLE_FOLDER));
}

TEST(FileExistsTest, AnythingButAFolder) {
    ScratchFolder folder;
    const std::string file = folder.Write("file.dat", "x");
    fs::create_directory(folder.PathOf("folder"));
    fs::create_symlink(file, folder.PathOf("link"));
    // Links are judged by what they lead to, so this one, whose target does not exist, counts as
    // absent.
    fs::create_symlink(folder.PathOf("gone"), folder.PathOf("dangling"));
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(folder.Write("empty.dat", "")));
    EXPECT_TRUE(FileExists(folder.PathOf("link")));
    EXPECT_FALSE(FileExists(folder.PathOf("folder")));
    EXPECT_FALSE(FileExists(folder.PathOf("dangling")));
    EXPECT_FALSE(FileExists(folder.PathOf("absent")));
    EXPECT_FALSE(FileExists(""));
}

TEST(CopyFileReplaceTest, CopiesAndReplacesAnExistingFile) {
    ScratchFolder folder;
    // The explicit length is needed because a string built from the literal alone would stop at
    // the first zero byte. The 18 bytes are the 17 written ones and the literal's own terminator.
    const std::string source = folder.Write("file.dat", std::string("%PDF-1.7\n\0binary\xFF", 18));
    const std::string target =
        folder.Write("test.pdf", "an older, longer preview that must be replaced whole");
    ASSERT_TRUE(CopyFileReplace(source, target));
    EXPECT_EQ(ReadFile(target), ReadFile(source));

    const std::string fresh = folder.PathOf("fresh.pdf");
    ASSERT_TRUE(CopyFileReplace(source, fresh));
    EXPECT_EQ(ReadFile(fresh), ReadFile(source));
    // The three are file.dat, test.pdf and fresh.pdf.
    EXPECT_EQ(EntriesIn(folder.path()), 3u) << "no temporary file left behind";
}

TEST(CopyFileReplaceTest, LargeFileCopiedWhole) {
    ScratchFolder folder;
    // 196625 bytes: more than three 64 KiB blocks and not a multiple of one, so a copy in such
    // blocks ends with a partial block.
    std::string content(3 * 65536 + 17, '\0');
    // The bytes run 7, 38, 69 and so on modulo 256; as 31 is odd, all 256 values occur, zero
    // included.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + 7);
    const std::string source = folder.Write("big.dat", content);
    ASSERT_TRUE(CopyFileReplace(source, folder.PathOf("copy.dat")));
    EXPECT_EQ(ReadFile(folder.PathOf("copy.dat")), content);
}

// A copy that cannot be made leaves the target as it was and nothing else behind.
TEST(CopyFileReplaceTest, FailedCopyLeavesTheTargetAlone) {
    ScratchFolder folder;
    const std::string target = folder.Write("test.pdf", "earlier");
    fs::create_directory(folder.PathOf("folder"));
    EXPECT_FALSE(CopyFileReplace(folder.PathOf("absent.dat"), target));
    EXPECT_FALSE(CopyFileReplace(folder.PathOf("folder"), target));
    EXPECT_FALSE(CopyFileReplace(target, folder.PathOf("no/such/folder/out.pdf")));
    EXPECT_FALSE(CopyFileReplace(target, folder.PathOf("folder")));  // a folder is not replaced
    EXPECT_EQ(ReadFile(target), "earlier");
    EXPECT_TRUE(fs::is_directory(folder.PathOf("folder")));
    EXPECT_EQ(EntriesIn(folder.path()), 2u);
    // Shows that the file was not copied into the folder instead of over it.
    EXPECT_EQ(EntriesIn(folder.PathOf("folder")), 0u);
}

// A copy that truncated the target before reading the source would lose the content here.
TEST(CopyFileReplaceTest, CopyOntoItselfKeepsTheContent) {
    ScratchFolder folder;
    const std::string file = folder.Write("file.dat", "content");
    EXPECT_TRUE(CopyFileReplace(file, file));
    EXPECT_EQ(ReadFile(file), "content");
}

TEST(DeleteFileAtTest, RemovesFilesOnly) {
    ScratchFolder folder;
    const std::string file = folder.Write("test.pdf", "x");
    EXPECT_TRUE(DeleteFileAt(file));
    EXPECT_FALSE(fs::exists(file));
    // Deleting a file that is already gone reports failure.
    EXPECT_FALSE(DeleteFileAt(file));
    fs::create_directory(folder.PathOf("folder"));
    EXPECT_FALSE(DeleteFileAt(folder.PathOf("folder")));
    EXPECT_TRUE(fs::is_directory(folder.PathOf("folder")));
}

}  // namespace
