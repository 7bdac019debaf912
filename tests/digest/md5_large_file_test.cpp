// A file of 4 GiB and more is hashed whole, not only its low 32 bits of length. The file is sparse, so it
// takes no disk space, but hashing it reads 4 GiB of zeros (here and in md5sum).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "digest/md5.h"
#include "tests/digest/digest_test_support.h"

namespace {

TEST(FileDigestSlowTest, FileOfFourGibibytesAndMoreIsHashedWhole) {
    ScratchFolder folder;
    const std::string path = folder.PathOf("large.bin");
    const off_t length = (off_t{1} << 32) + 10;
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, length), 0);
        // Bytes at both ends, so that neither a cut at 4 GiB nor a lost head goes unseen.
        ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
        ASSERT_EQ(pwrite(fd, "tail", 4, length - 4), 4);
        close(fd);
    }
    const std::string hex = DigestToHex(FileDigest(path));
    EXPECT_EQ(hex, Md5sumOf(path));

    // What hashing only the low 32 bits of the length (the 10 bytes at the start) would give.
    std::string head(10, '\0');
    head.replace(0, 4, "head");
    DigestContext context;
    DigestInit(context);
    DigestUpdate(context, head.data(), 10);
    EXPECT_NE(hex, DigestToHex(DigestFinal(context)));
}

}  // namespace
