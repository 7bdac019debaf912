/*
 * Checks on a real scratch folder that an atomic write either replaces the whole target or leaves
 * it untouched. Content, permission bits and the number of folder entries are compared after
 * successful, abandoned and failed writes; the entry count exposes leftover temporary files.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/platform/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    return info.st_mode & 07777;
}

// A new file gets the mode a created file gets; a replaced one keeps its own; nothing is left beside them.
TEST(AtomicFileTest, WritesWholeFilesAndKeepsTheModeOfTheFileItReplaces) {
    ScratchFolder folder;
    const std::string fresh = folder.PathOf("variables.dat");
    WriteFileAtomically(fresh, "new\n");
    EXPECT_EQ(ReadFile(fresh), "new\n");
    EXPECT_EQ(ModeOf(fresh), AtomicFile::ModeFor(folder.PathOf("absent")));

    const std::string old = folder.Write("old.dat", "an older and longer content");
    // 0640 differs from the usual mode of a new file, so a replacement that took the default mode
    // would show.
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    WriteFileAtomically(old, "short");
    EXPECT_EQ(ReadFile(old), "short");
    EXPECT_EQ(ModeOf(old), 0640u);
    EXPECT_EQ(EntriesIn(folder.path()), 2u) << "no temporary file left behind";
}

TEST(AtomicFileTest, UncommittedOrFailedFilesLeaveTheTargetAsItWas) {
    ScratchFolder folder;
    const std::string target = folder.Write("file.pdf", "kept");
    {
        // Destroyed at the end of the block without a commit, which must discard the new file.
        AtomicFile file(target);
        ASSERT_GE(file.fd(), 0);
    }
    EXPECT_EQ(ReadFile(target), "kept");
    EXPECT_EQ(EntriesIn(folder.path()), 1u);

    EXPECT_THROW(WriteFileAtomically(folder.PathOf("missing/file.pdf"), "x"), std::system_error);
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(folder.PathOf("folder"));
    EXPECT_THROW(WriteFileAtomically(folder.PathOf("folder"), "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(folder.PathOf("folder")));
    // The two entries are file.pdf and the folder.
    EXPECT_EQ(EntriesIn(folder.path()), 2u) << "no temporary file left behind";
}

}  // namespace
