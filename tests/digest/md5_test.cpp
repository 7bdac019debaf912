// MD5 against RFC 1321's suite and coreutils' md5sum; FileDigest's mapping and its failure cases.
#include "digest/md5.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/digest/digest_test_support.h"

namespace {

// Checks the digest functions in two ways: fixed messages with known digests, and files whose
// digest md5sum computes independently. Messages in memory go through init, update and final in
// that order, while files are handed to FileDigest by path. Files live in a scratch folder made
// anew in each test that needs one. The constant here is the digest of zero bytes, which
// FileDigest also returns when it cannot read a file, so its result alone does not tell a failure
// from an empty file.
const char* const kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

// Hashes the message with a single update. The length is passed as 32 bits, so the message has to
// be shorter than 4 GiB.
std::string HexOf(const std::string& message) {
    DigestContext context;
    DigestInit(context);
    DigestUpdate(context, message.data(), static_cast<uint32_t>(message.size()));
    return DigestToHex(DigestFinal(context));
}

struct SuiteCase {
    std::string message;
    const char* digest;
};

const std::vector<SuiteCase>& Rfc1321Suite() {
    static const std::vector<SuiteCase> suite = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    return suite;
}

TEST(DigestTest, Rfc1321SuiteInMemoryAndFromFiles) {
    ScratchFolder folder;
    for (const SuiteCase& c : Rfc1321Suite()) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(HexOf(c.message), c.digest);
        EXPECT_EQ(DigestToHex(FileDigest(folder.Write("message", c.message))), c.digest);
    }
}

// However the bytes are cut into updates, the digest is the same.
TEST(DigestTest, UpdatesInPiecesGiveTheOneCallDigest) {
    std::string message(300, '\0');
    // The multiplier is odd, so the values repeat only after 256 bytes. Blocks that are swapped,
    // skipped or hashed twice therefore change the digest.
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7 + 3);
    const std::string whole = HexOf(message);
    // The lengths lie around the 64-byte block and around 56, where the 8-byte length field starts
    // in the last block. With 299 the second piece is a single byte.
    for (size_t pieceLength : {1, 3, 55, 56, 63, 64, 65, 127, 128, 299}) {
        SCOPED_TRACE(pieceLength);
        DigestContext context;
        DigestInit(context);
        for (size_t offset = 0; offset < message.size(); offset += pieceLength) {
            const size_t length = std::min(pieceLength, message.size() - offset);
            DigestUpdate(context, message.data() + offset, static_cast<uint32_t>(length));
        }
        // An update without bytes must change nothing and must not touch the null pointer.
        DigestUpdate(context, nullptr, 0);
        EXPECT_EQ(DigestToHex(DigestFinal(context)), whole);
    }
}

TEST(DigestTest, FinalZeroesTheContext) {
    DigestContext context;
    DigestInit(context);
    DigestUpdate(context, "abc", 3);
    DigestFinal(context);
    DigestContext zero;
    // The comparison below covers the raw bytes of the whole object, so the reference is cleared
    // with memset as well.
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

// Lengths around the block boundary and larger random files, against md5sum.
TEST(FileDigestTest, MatchesMd5sum) {
    ScratchFolder folder;
    std::mt19937 random(1321);
    // Padding takes at least 9 bytes: one marker and 8 for the length. So 55 bytes still fit one
    // block (55 + 9 = 64) and 56 need a second, just as 119 fit two and 120 need a third.
    for (size_t length : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 4096, 100003, 3 << 20}) {
        SCOPED_TRACE(length);
        std::string content(length, '\0');
        for (char& c : content) c = static_cast<char>(random());
        const std::string path = folder.Write("random.bin", content);
        const std::string hex = DigestToHex(FileDigest(path));
        EXPECT_EQ(hex, Md5sumOf(path));
        EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9a-f]{32}"))) << "lower-case hexadecimal only";
    }
}

// Whatever cannot be opened or mapped gives the digest of the empty message.
TEST(FileDigestTest, NothingToMapGivesTheEmptyDigest) {
    ScratchFolder folder;
    // An ordinary open for reading waits on a FIFO until a writer comes, and none does here.
    // FileDigest must return without waiting, or the test hangs.
    const std::string fifo = folder.PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder.PathOf("absent.dat"), folder.Write("empty.dat", ""),
                                    folder.PathOf(""), fifo, std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DigestToHex(FileDigest(path)), kEmptyDigest);
    }
}

TEST(FileDigestTest, ReadsAFileHeldOpenForWriting) {
    ScratchFolder folder;
    const std::string path = folder.PathOf("busy.dat");
    const int writer = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "abc", 3), 3);
    EXPECT_EQ(DigestToHex(FileDigest(path)), "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_EQ(write(writer, "d", 1), 1);
    EXPECT_EQ(DigestToHex(FileDigest(path)), Md5sumOf(path)) << "sees what the writer added";
    close(writer);
}

TEST(FileDigestTest, ReadsAFileAnotherProcessHoldsOpenForWriting) {
    ScratchFolder folder;
    const std::string path = folder.Write("shared.dat", "message digest");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child reports through the pipe once it has tried to open the file, and the parent's read
    // waits for that. Without this step the digest could be taken before the file is held open.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file is opened without truncation, so the content whose digest is expected stays in
        // place.
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        char ok = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();  // holds the file open until the test ends it
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(DigestToHex(FileDigest(path)), "f96b697d7cb7938d525a2f31aaf161d0");
    // The child sleeps until a signal ends it, and waiting for it afterwards keeps it from staying
    // behind as a zombie.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(DigestToHexTest, HighNibbleFirstLowerCase) {
    Digest digest{};
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(0xF0 + i);
    // A byte below 0x10 must still give two digits, "0a" and not "a".
    digest[0] = 0x0A;
    EXPECT_EQ(DigestToHex(digest), "0af1f2f3f4f5f6f7f8f9fafbfcfdfeff");
}

}  // namespace
