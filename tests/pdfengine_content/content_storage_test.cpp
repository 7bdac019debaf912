// Storing rewritten contents, compressed beside the run: every stream ends with its last content
// compressed exactly as DeflateContent compresses it, reads its content meanwhile, and a compression that
// fails is reported by Finish. The queue that compresses beside the run: bounded, its tasks done by whoever
// waits for them when the thread has not taken them, failures handed to the waiter.
#include "pdfengine/content/content_storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <qpdf/QUtil.hh>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdfengine/content/content_deflate_queue.h"
#include "tests/pdfengine_content/content_test_support.h"

namespace {

using contenttest::TestPdf;
using pdfengine::ContentDeflateQueue;
using pdfengine::ContentStorage;

std::string PageContent(int page, int round) {
    std::string content = "BT /F1 12 Tf 72 700 Td (page " + std::to_string(page) + " round " +
                          std::to_string(round) + ") Tj ET\n";
    // A few kilobytes, as a page of text has.
    for (int line = 0; line < 60; ++line)
        content += "0 -12 Td (line " + std::to_string(line) + " of page " + std::to_string(page) + ") Tj\n";
    return content;
}

std::string RawData(QPDFObjectHandle stream) {
    std::shared_ptr<Buffer> raw = stream.getRawStreamData();
    return {reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()};
}

std::string DecodedData(QPDFObjectHandle stream) {
    std::shared_ptr<Buffer> data = stream.getStreamData();
    return {reinterpret_cast<const char*>(data->getBuffer()), data->getSize()};
}

// Pages stored over and over (each content held by nobody else, so that most are compressed beside the
// run), some of them again while their earlier content may still be compressed: after Finish every page's
// stream holds its last content, compressed exactly as DeflateContent compresses it, and in between each
// stream reads the content last stored for it.
TEST(ContentStorageTest, EveryStreamEndsWithItsLastContentCompressed) {
    constexpr int kPages = 40;
    TestPdf doc;
    for (int page = 0; page < kPages; ++page) doc.AddPage(PageContent(page, -1), "<< >>");
    ContentStorage storage(doc.pdf());
    std::vector<int> last(kPages, -1);
    for (int round = 0; round < 3; ++round) {
        for (int page = 0; page < kPages; ++page) {
            // Every page in the first round, then every other and every third: a page comes back soon.
            if (round > 0 && page % (round + 1) != 0) continue;
            storage.Store(doc.Page(page), true,
                          std::make_shared<const std::string>(PageContent(page, round)));
            last[static_cast<size_t>(page)] = round;
            const int earlier = (page + kPages - 3) % kPages;
            EXPECT_EQ(DecodedData(doc.Page(earlier).getKey("/Contents")),
                      PageContent(earlier, last[static_cast<size_t>(earlier)]))
                << "page " << earlier << " in round " << round;
        }
    }
    storage.Finish();
    for (int page = 0; page < kPages; ++page) {
        QPDFObjectHandle stream = doc.Page(page).getKey("/Contents");
        const std::string expected = PageContent(page, last[static_cast<size_t>(page)]);
        ASSERT_TRUE(stream.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode")) << "page " << page;
        EXPECT_EQ(RawData(stream), pdfengine::DeflateContent(expected)) << "page " << page;
        EXPECT_EQ(DecodedData(stream), expected) << "page " << page;
    }
}

std::string FailingCompressor(const std::string&) {
    throw std::runtime_error("no room to compress");
}

// A compression that fails fails the Store that made it (when made there and then) or else Finish, with its
// reason: the document is never written as if every content had been stored.
TEST(ContentStorageTest, AFailedCompressionIsReported) {
    for (const int pages : {1, 30}) {
        TestPdf doc;
        for (int page = 0; page < pages; ++page) doc.AddPage(PageContent(page, -1), "<< >>");
        ContentStorage storage(doc.pdf(), &FailingCompressor);
        try {
            for (int page = 0; page < pages; ++page)
                storage.Store(doc.Page(page), true,
                              std::make_shared<const std::string>(PageContent(page, 0)));
            storage.Finish();
            ADD_FAILURE() << pages << " pages: every content was stored";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "no room to compress") << pages << " pages";
        }
    }
}

std::mutex gate;  // held by a test while the gated compressor must not finish
std::atomic<int> gatedCalls{0};

std::string GatedCompressor(const std::string& bytes) {
    ++gatedCalls;
    std::lock_guard pass(gate);
    return "z:" + bytes;
}

std::string ThrowingCompressor(const std::string& bytes) {
    throw std::runtime_error("cannot compress " + bytes);
}

// The queue takes tasks only while one user lives; while the thread is held up it takes only a few; each
// task's result (or failure) reaches its waiter, who compresses a task the thread has not taken; a cancelled
// task is never compressed.
TEST(ContentDeflateQueueTest, BoundedAndEveryResultReachesItsWaiter) {
    gatedCalls = 0;  // counted afresh when the test is repeated
    const ContentDeflateQueue::User user;
    {
        // Two documents written at once (as the rows of a batch) compress their own.
        const ContentDeflateQueue::User another;
        EXPECT_EQ(ContentDeflateQueue::Submit(std::make_shared<const std::string>("x"), &GatedCompressor),
                  nullptr);
    }
    std::vector<std::shared_ptr<ContentDeflateQueue::Task>> tasks;
    {
        std::unique_lock hold(gate);
        for (int i = 0; i <= ContentDeflateQueue::kMostQueued + 1; ++i) {
            auto task = ContentDeflateQueue::Submit(std::make_shared<const std::string>(std::to_string(i)),
                                                    &GatedCompressor);
            if (!task) break;
            tasks.push_back(std::move(task));
        }
        // The thread holds at most one of them, blocked at the gate.
        EXPECT_GE(tasks.size(), static_cast<size_t>(ContentDeflateQueue::kMostQueued));
        EXPECT_LE(tasks.size(), static_cast<size_t>(ContentDeflateQueue::kMostQueued + 1));
        EXPECT_LE(gatedCalls.load(), 1);
    }
    ContentDeflateQueue::Cancel(*tasks.back());
    EXPECT_THROW(ContentDeflateQueue::Wait(*tasks.back()), std::logic_error);
    tasks.pop_back();
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(ContentDeflateQueue::Wait(*tasks[i]), "z:" + std::to_string(i));
    EXPECT_EQ(gatedCalls.load(), static_cast<int>(tasks.size()));

    auto failing =
        ContentDeflateQueue::Submit(std::make_shared<const std::string>("this"), &ThrowingCompressor);
    ASSERT_NE(failing, nullptr);
    try {
        ContentDeflateQueue::Wait(*failing);
        ADD_FAILURE() << "a failed compression was awaited as a success";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot compress this");
    }
}

// The queue also holds only so many bytes: a content that would take it past them is left to the caller,
// while a smaller one still fits; one content of any size is taken when the queue holds none.
TEST(ContentDeflateQueueTest, BoundedInBytes) {
    const ContentDeflateQueue::User user;
    const auto compress = [](const std::string& bytes) {
        std::lock_guard pass(gate);
        return "z:" + bytes.substr(0, 8);
    };
    const auto content = [](std::size_t size, char fill) {
        return std::make_shared<const std::string>(size, fill);
    };
    constexpr std::size_t kHalf = ContentDeflateQueue::kMostQueuedBytes / 2 + 1;
    std::shared_ptr<ContentDeflateQueue::Task> large, small;
    {
        std::unique_lock hold(gate);  // whatever the thread took stays held
        large = ContentDeflateQueue::Submit(content(kHalf, 'a'), compress);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(ContentDeflateQueue::Submit(content(kHalf, 'b'), compress), nullptr);
        small = ContentDeflateQueue::Submit(content(1, 'c'), compress);
        ASSERT_NE(small, nullptr);
    }
    EXPECT_EQ(ContentDeflateQueue::Wait(*large), "z:" + std::string(8, 'a'));
    EXPECT_EQ(ContentDeflateQueue::Wait(*small), "z:c");
    auto larger =
        ContentDeflateQueue::Submit(content(2 * ContentDeflateQueue::kMostQueuedBytes, 'd'), compress);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(ContentDeflateQueue::Wait(*larger), "z:" + std::string(8, 'd'));
}

// A content's bytes may share their owner with more than themselves (an editor's rewritten content holds
// the records read from it beside its bytes). Once the storage alone holds them and hands them to the
// thread, that owner is let go at once, not when the thread gets to the bytes; the stream still ends
// with those bytes compressed.
TEST(ContentStorageTest, AContentHandedToTheThreadLetsItsOwnerGo) {
    struct Owner {
        std::string bytes;
        std::vector<char> records = std::vector<char>(1 << 16);
    };
    TestPdf doc;
    for (int page = 0; page < 2; ++page) doc.AddPage(PageContent(page, -1), "<< >>");
    // Gated as GatedCompressor is, without counting its calls.
    ContentStorage storage(doc.pdf(), [](const std::string& bytes) {
        std::lock_guard pass(gate);
        return "z:" + bytes;
    });
    std::weak_ptr<Owner> owner;
    {
        std::unique_lock hold(gate);  // the thread cannot finish a compression meanwhile
        auto first = std::make_shared<Owner>();
        first->bytes = PageContent(0, 0);
        owner = first;
        storage.Store(doc.Page(0), true, std::shared_ptr<const std::string>(first, &first->bytes));
        first.reset();
        EXPECT_FALSE(owner.expired()) << "the content waits for the next one uncompressed";
        storage.Store(doc.Page(1), true, std::make_shared<const std::string>(PageContent(1, 0)));
        EXPECT_TRUE(owner.expired());
    }
    storage.Finish();
    EXPECT_EQ(RawData(doc.Page(0).getKey("/Contents")), "z:" + PageContent(0, 0));
}

}  // namespace
