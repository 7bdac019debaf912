// qpdf's input over a descriptor answers every call exactly as qpdf's own file input does: the same bytes,
// positions and last offsets, through the read window and past the end of the file.
#include "pdfengine/document/descriptor_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <qpdf/FileInputSource.hh>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

// A file larger than several read windows, with lines ended by \n, \r, \r\n and runs of them, and long
// stretches without any.
std::string LinesOfEveryKind() {
    std::mt19937 random(7);
    const char* const ends[] = {"\n", "\r", "\r\n", "\n\n\r", "\r\r"};
    std::string text;
    while (text.size() < 300'000) {
        const size_t length = random() % 50 == 0 ? 90'000 : random() % 120;
        text.append(length, static_cast<char>('a' + random() % 26));
        text += ends[random() % 5];
    }
    return text + "no end of line at the end";
}

TEST(DescriptorInput, AnswersEveryCallAsQpdfsFileInput) {
    const testsupport::ScratchFolder scratch;
    const std::string path = scratch.Write("lines.txt", LinesOfEveryKind());
    const auto size = static_cast<qpdf_offset_t>(LinesOfEveryKind().size());
    FileInputSource expected(path.c_str());
    pdfengine::DescriptorInput actual(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path);
    EXPECT_EQ(actual.getName(), path);

    std::mt19937 random(11);
    const auto somewhere = [&] { return static_cast<qpdf_offset_t>(random() % (size + 200)); };
    for (int step = 0; step < 20'000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const unsigned op = random() % 7;
        SCOPED_TRACE("operation " + std::to_string(op));
        switch (op) {
            case 0:
                expected.seek(somewhere(), SEEK_SET);
                actual.seek(expected.tell(), SEEK_SET);
                break;
            case 1: {
                const qpdf_offset_t back = -static_cast<qpdf_offset_t>(random() % 300);
                if (expected.tell() + back < 0) break;
                expected.seek(back, SEEK_CUR);
                actual.seek(back, SEEK_CUR);
                break;
            }
            case 2: {
                const qpdf_offset_t fromEnd = -static_cast<qpdf_offset_t>(random() % 1000);
                expected.seek(fromEnd, SEEK_END);
                actual.seek(fromEnd, SEEK_END);
                break;
            }
            case 3:
            case 4: {
                // Mostly small reads like the tokenizer's, now and then one larger than the window.
                const size_t length = random() % 10 == 0 ? 70'000 + random() % 100'000 : random() % 300;
                std::string want(length, '\0'), got(length, '\0');
                const size_t wantCount = expected.read(want.data(), length);
                ASSERT_EQ(actual.read(got.data(), length), wantCount);
                ASSERT_EQ(got.substr(0, wantCount), want.substr(0, wantCount));
                break;
            }
            case 5:
                ASSERT_EQ(actual.findAndSkipNextEOL(), expected.findAndSkipNextEOL());
                break;
            case 6: {
                char want = 0, got = 0;
                const size_t wantCount = expected.read(&want, 1);
                ASSERT_EQ(actual.read(&got, 1), wantCount);
                if (wantCount == 1) {
                    ASSERT_EQ(got, want);
                    expected.unreadCh(want);
                    actual.unreadCh(got);
                }
                break;
            }
        }
        ASSERT_EQ(actual.tell(), expected.tell());
        ASSERT_EQ(actual.getLastOffset(), expected.getLastOffset());
    }
    actual.rewind();
    expected.rewind();
    EXPECT_EQ(actual.tell(), expected.tell());
}

TEST(DescriptorInput, SeekBeforeTheStartFailsAndReadFailuresThrow) {
    const testsupport::ScratchFolder scratch;
    const std::string path = scratch.Write("short.txt", "0123456789");
    pdfengine::DescriptorInput input(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path);
    input.seek(4, SEEK_SET);
    EXPECT_THROW(input.seek(-5, SEEK_CUR), std::runtime_error);
    EXPECT_THROW(input.seek(-11, SEEK_END), std::runtime_error);
    EXPECT_EQ(input.tell(), 4);

    // A descriptor that cannot be read (a folder's) fails the read with qpdf's error.
    pdfengine::DescriptorInput folder(::open(scratch.path().c_str(), O_RDONLY | O_CLOEXEC), "folder");
    char byte;
    EXPECT_THROW(folder.read(&byte, 1), std::runtime_error);
}

}  // namespace
