// What an editor reads stays for the next editor of the same page or template, and a flush leaves behind
// what a fresh read of the stored content gives: the records of untouched operators (moved), of the
// replacements of removed ones and of the written text. The stored content is compressed, in the page's
// own stream, which a second rewrite reuses.
#include "pdfengine/content/content_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <random>

#include "content_test_support.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_resources.h"
#include "pdfengine/content/content_storage.h"

namespace {

using namespace contenttest;
using pdfengine::ContentCache;
using pdfengine::ContentEditor;

const char* kResources = "<< /Font << /F1 {courier} /F2 {sans} >> >>";

pdfengine::TextWriteState SansState(double size) {
    pdfengine::TextWriteState state;
    state.face = pdfengine::BestSystemFace("Arial", pdfengine::StyleRegular);
    state.fontSize = size;
    state.fillColor = 0x336699;
    return state;
}

// Records equal in every field a caller reads. Positions after a replacement in the same text object may
// differ in the last digits: the replacement writes its displacement with six decimals, a fresh read adds
// that up while the kept records keep the position the original operators gave.
void ExpectSameRecords(const std::vector<ReadRecord>& kept, const std::vector<ReadRecord>& fresh,
                       const std::string& what) {
    ASSERT_EQ(kept.size(), fresh.size()) << what;
    for (size_t i = 0; i < kept.size(); ++i) {
        const TPDFStack& a = kept[i].stack;
        const TPDFStack& b = fresh[i].stack;
        const std::string where = what + ", record " + std::to_string(i);
        const double* ma = &a.CTM.a;
        const double* mb = &b.CTM.a;
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(ma[k], mb[k], 1e-6 * (1 + std::fabs(mb[k]))) << where;
        EXPECT_EQ(a.FontSize, b.FontSize) << where;
        EXPECT_EQ(a.DrawMode, b.DrawMode) << where;
        EXPECT_EQ(a.FillColorSpace, b.FillColorSpace) << where;
        EXPECT_EQ(a.FillColor, b.FillColor) << where;
        EXPECT_EQ(a.StrokeColorSpace, b.StrokeColorSpace) << where;
        EXPECT_EQ(a.StrokeColor, b.StrokeColor) << where;
        EXPECT_EQ(a.PieceCount, b.PieceCount) << where;
        EXPECT_NEAR(a.TextWidth, b.TextWidth, 1e-4) << where;
        EXPECT_EQ(a.FontHandle, b.FontHandle) << where;
        EXPECT_EQ(a.SpaceWidth, b.SpaceWidth) << where;
        ASSERT_EQ(kept[i].pieces.size(), fresh[i].pieces.size()) << where;
        for (size_t k = 0; k < kept[i].pieces.size(); ++k) {
            EXPECT_NEAR(kept[i].pieces[k].Advance, fresh[i].pieces[k].Advance, 1e-4)
                << where << ", piece " << k;
            EXPECT_EQ(kept[i].pieces[k].Width, fresh[i].pieces[k].Width) << where << ", piece " << k;
            EXPECT_EQ(kept[i].texts[k], fresh[i].texts[k]) << where << ", piece " << k;
        }
    }
}

// Removes every record whose index is in cuts (from the piece given) and, when asked, writes text, then
// flushes. Returns what the editor reads afterwards.
std::vector<ReadRecord> RemoveWriteFlush(ContentEditor& editor, const std::map<size_t, int>& cuts,
                                         bool write) {
    TPDFStack stack{};
    EXPECT_TRUE(editor.InitStack(stack));
    for (size_t i = 0; editor.NextRecord(stack); ++i) {
        auto cut = cuts.find(i);
        if (cut != cuts.end()) {
            EXPECT_TRUE(editor.RemoveCurrent(cut->second));
        }
    }
    if (write) {
        EXPECT_TRUE(editor.WriteText({1, 0, 0, 1, 40, 60}, u"Written one", SansState(11)));
        EXPECT_TRUE(editor.WriteText({0, 1, -1, 0, 300, 60}, u"Written two", SansState(9)));
    }
    EXPECT_TRUE(editor.Flush());
    return ReadAll(editor);
}

std::string StoredContent(QPDFObjectHandle owner, bool isPage) {
    return isPage ? pdfengine::ReadPageContent(owner).data : pdfengine::ReadFormContent(owner).data;
}

TEST(ContentCacheTest, AFlushLeavesWhatAFreshReadOfTheStoredContentGives) {
    struct Case {
        const char* name;
        const char* content;
        std::map<size_t, int> cuts;
        bool write;
    };
    const Case cases[] = {
        {"Tj and TJ, whole and from a piece",
         "BT /F1 12 Tf 50 700 Td (First) Tj [(Sec) -120 (ond) 40 (x)] TJ 0 -20 Td [(Third) 10 (y) -5] TJ "
         "(Fourth) Tj ET",
         {{0, 0}, {1, 1}, {2, 2}},
         true},
        {"quotes keep their line move and spacing",
         "BT /F2 10 Tf 14 TL 50 700 Td (a) Tj (quoted) ' 2 1 (double) \" (after) Tj ET",
         {{1, 0}, {2, 0}},
         false},
        {"state around the text",
         "q 0.5 0 0 0.5 20 20 cm 1 0 0 rg BT /F1 12 Tf 3 Tr 150 Tz 2 Ts 1 Tc 2 Tw 50 700 "
         "Td (one two) Tj (three) Tj ET Q BT /F2 9 Tf 50 600 Td (after) Tj ET",
         {{0, 0}},
         true},
        {"font size 0", "BT /F1 0 Tf 50 700 Td (zero) Tj /F1 12 Tf (twelve) Tj ET", {{0, 0}}, false},
        {"unbalanced q, Q without q, unclosed text object",
         "Q q q BT /F1 12 Tf 50 700 Td (one) Tj Q (two) Tj 1 2 3",
         {{0, 0}},
         true},
        {"nothing removed, text written", "BT /F1 12 Tf 50 700 Td (one) Tj ET", {}, true},
    };
    for (const Case& c : cases) {
        // The same changes to two copies: one through editors that share what they read, one through
        // editors that read for themselves.
        TestPdf cached, alone;
        for (TestPdf* doc : {&cached, &alone}) {
            doc->AddObject("courier", kCourierDict);
            doc->AddObject("sans", ProportionalFontDict());
            doc->AddPage(c.content, kResources);
        }
        TestFontProvider fonts(true);
        pdfengine::EmbeddedFonts cachedFonts(cached.pdf()), aloneFonts(alone.pdf());
        ContentCache cache;
        const std::map<size_t, int> second = {{0, 0}, {2, 1}};
        for (int flush = 0; flush < 2; ++flush) {
            const std::string what = std::string(c.name) + (flush == 0 ? "" : ", second flush");
            const std::map<size_t, int>& cuts = flush == 0 ? c.cuts : second;
            ContentEditor viaCache(cached.pdf(), cached.Page(0), true, fonts, cachedFonts, &cache);
            const std::vector<ReadRecord> kept = RemoveWriteFlush(viaCache, cuts, c.write);
            ContentEditor own(alone.pdf(), alone.Page(0), true, fonts, aloneFonts);
            RemoveWriteFlush(own, cuts, c.write);
            EXPECT_EQ(StoredContent(cached.Page(0), true), StoredContent(alone.Page(0), true)) << what;
            ContentEditor fresh(cached.pdf(), cached.Page(0), true, fonts, cachedFonts);
            ExpectSameRecords(kept, ReadAll(fresh), what);
            ContentEditor later(cached.pdf(), cached.Page(0), true, fonts, cachedFonts, &cache);
            ExpectSameRecords(ReadAll(later), kept, what + " (a later editor)");
        }
    }
}

// An underline under a replaced word follows it (its operands change length): the records after it move
// with it, so that a second rewrite through what the first left still splices the right bytes.
TEST(ContentCacheTest, RecordsAfterAFollowingRuleMoveWithIt) {
    const std::string content =
        "BT /F1 10 Tf 1 0 0 1 100 200 Tm (Visit link now) Tj ET\n136 198 24 0.6 re f\n"
        "BT /F1 10 Tf 1 0 0 1 100 150 Tm (Second line) Tj ET\n";
    TestPdf cached, alone;
    for (TestPdf* doc : {&cached, &alone}) {
        doc->AddObject("courier", kCourierDict);
        doc->AddObject("sans", ProportionalFontDict());
        doc->AddPage(content, kResources);
    }
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts cachedFonts(cached.pdf()), aloneFonts(alone.pdf());
    ContentCache cache;
    auto replaceLink = [&](ContentEditor& editor) {
        TPDFStack stack{};
        ASSERT_TRUE(editor.InitStack(stack));
        ASSERT_TRUE(editor.NextRecord(stack));
        ASSERT_TRUE(editor.RemoveCurrent(0));
        const struct {
            const char16_t* text;
            double x, width;
        } pieces[] = {{u"Visit ", 100, 36}, {u"hyperlink", 136, 54}, {u" now", 190, 24}};
        for (const auto& piece : pieces) {
            const Matrix m{10, 0, 0, 10, piece.x, 200};
            ASSERT_TRUE(editor.WriteText(m, piece.text, SansState(1)));
            editor.NoteWritten(m, piece.text, piece.width / 10);
        }
        ASSERT_TRUE(editor.Flush());
    };
    {
        ContentEditor viaCache(cached.pdf(), cached.Page(0), true, fonts, cachedFonts, &cache);
        replaceLink(viaCache);
        ContentEditor own(alone.pdf(), alone.Page(0), true, fonts, aloneFonts);
        replaceLink(own);
    }
    const std::string stored = StoredContent(cached.Page(0), true);
    ASSERT_EQ(stored, StoredContent(alone.Page(0), true));
    ASSERT_EQ(stored.find("136 198 24 0.6 re"), std::string::npos) << stored;  // the rule followed the word
    // The second line's record, after the rule, is the one removed now.
    ContentEditor viaCache(cached.pdf(), cached.Page(0), true, fonts, cachedFonts, &cache);
    const std::vector<ReadRecord> kept = RemoveWriteFlush(viaCache, {{1, 0}}, false);
    ContentEditor own(alone.pdf(), alone.Page(0), true, fonts, aloneFonts);
    RemoveWriteFlush(own, {{1, 0}}, false);
    EXPECT_EQ(StoredContent(cached.Page(0), true), StoredContent(alone.Page(0), true));
    ContentEditor fresh(cached.pdf(), cached.Page(0), true, fonts, cachedFonts);
    ExpectSameRecords(kept, ReadAll(fresh), "after the rule");
}

// The rules found when a content is read move with a flush that leaves them as they were, and a later flush
// follows them from there exactly as from a fresh reading.
TEST(ContentCacheTest, RulesKeptThroughAFlushAreFollowedByTheNext) {
    const std::string content =
        "BT /F1 10 Tf 1 0 0 1 100 200 Tm (Visit link now) Tj ET\n136 198 24 0.6 re f\n"
        "BT /F1 10 Tf 1 0 0 1 100 150 Tm (Second line) Tj ET\n";
    TestPdf cached, alone;
    for (TestPdf* doc : {&cached, &alone}) {
        doc->AddObject("courier", kCourierDict);
        doc->AddObject("sans", ProportionalFontDict());
        doc->AddPage(content, kResources);
    }
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts cachedFonts(cached.pdf()), aloneFonts(alone.pdf());
    ContentCache cache;
    pdfengine::ContentStorage storage(cached.pdf());
    for (int round = 0; round < 2; ++round) {
        ContentEditor viaCache(cached.pdf(), cached.Page(0), true, fonts, cachedFonts, &cache, &storage);
        ContentEditor own(alone.pdf(), alone.Page(0), true, fonts, aloneFonts);
        for (ContentEditor* editor : {&viaCache, &own}) {
            TPDFStack stack{};
            ASSERT_TRUE(editor->InitStack(stack));
            // First the second line (under no rule), then the first (over the rule).
            ASSERT_TRUE(editor->NextRecord(stack));
            if (round == 0) {
                ASSERT_TRUE(editor->NextRecord(stack));
            }
            ASSERT_TRUE(editor->RemoveCurrent(0));
            const double y = round == 0 ? 150 : 200;
            const struct {
                const char16_t* text;
                double x, width;
            } pieces[] = {{u"Visit ", 100, 36}, {u"hyperlink", 136, 54}, {u" now", 190, 24}};
            for (const auto& piece : pieces) {
                const Matrix m{10, 0, 0, 10, piece.x, y};
                ASSERT_TRUE(editor->WriteText(m, piece.text, SansState(1)));
                if (round == 1) editor->NoteWritten(m, piece.text, piece.width / 10);
            }
            ASSERT_TRUE(editor->Flush());
        }
        storage.Finish();
        EXPECT_EQ(StoredContent(cached.Page(0), true), StoredContent(alone.Page(0), true))
            << "round " << round;
    }
    EXPECT_EQ(StoredContent(cached.Page(0), true).find("136 198 24 0.6 re"), std::string::npos);
}

// Every page and template of the corpus, rewritten twice with records removed at random and text written:
// through editors that share what they read, the same bytes are stored as through editors that read for
// themselves, and the records left behind are those of a fresh read.
TEST(ContentCacheTest, CorpusContentsRewrittenTwiceAsWithoutTheCache) {
    std::mt19937 random(7);
    int compared = 0;
    for (const std::string& name : CorpusFiles()) {
        QPDF cached, alone;
        if (!OpenCorpusFile(name, cached) || !OpenCorpusFile(name, alone)) continue;  // needs a password
        auto owners = [](QPDF& pdf) {
            std::vector<std::pair<QPDFObjectHandle, bool>> out;
            for (QPDFObjectHandle page : pdf.getAllPages()) out.emplace_back(page, true);
            for (QPDFObjectHandle object : pdf.getAllObjects())
                if (pdfengine::IsFormXObject(object)) out.emplace_back(object, false);
            return out;
        };
        const auto cachedOwners = owners(cached), aloneOwners = owners(alone);
        ASSERT_EQ(cachedOwners.size(), aloneOwners.size());
        TestFontProvider fonts(true);
        pdfengine::EmbeddedFonts cachedFonts(cached), aloneFonts(alone);
        ContentCache cache;
        for (size_t o = 0; o < cachedOwners.size(); ++o) {
            const auto [owner, isPage] = cachedOwners[o];
            const QPDFObjectHandle twin = aloneOwners[o].first;
            for (int flush = 0; flush < 2; ++flush) {
                const std::string what =
                    name + ", content " + std::to_string(o) + ", flush " + std::to_string(flush);
                ContentEditor viaCache(cached, owner, isPage, fonts, cachedFonts, &cache);
                const size_t count = ReadAll(viaCache).size();
                std::map<size_t, int> cuts;
                for (size_t i = 0; i < count; ++i)
                    if (random() % 3 == 0) cuts[i] = static_cast<int>(random() % 3);
                TPDFStack stack{};
                ContentEditor own(alone, twin, isPage, fonts, aloneFonts);
                for (ContentEditor* editor : {&viaCache, &own}) {
                    ASSERT_TRUE(editor->InitStack(stack));
                    for (size_t i = 0; editor->NextRecord(stack); ++i) {
                        auto cut = cuts.find(i);
                        if (cut != cuts.end()) {
                            ASSERT_TRUE(editor->RemoveCurrent(cut->second));
                        }
                    }
                    ASSERT_TRUE(editor->WriteText({1, 0, 0, 1, 30, 30}, u"Written", SansState(10)));
                }
                const bool stored = viaCache.Flush();
                ASSERT_EQ(own.Flush(), stored) << what;
                if (!stored) break;  // a content that cannot be read whole stays as it is
                EXPECT_EQ(StoredContent(owner, isPage), StoredContent(twin, isPage)) << what;
                ContentEditor fresh(cached, owner, isPage, fonts, cachedFonts);
                ExpectSameRecords(ReadAll(viaCache), ReadAll(fresh), what);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 40);
}

TEST(ContentCacheTest, APageIsReadOnceForEveryEditorUntilItChanges) {
    TestPdf doc;
    doc.AddObject("courier", kCourierDict);
    doc.AddObject("sans", ProportionalFontDict());
    QPDFObjectHandle page = doc.AddPage("BT /F1 12 Tf 50 700 Td (one) Tj /F2 10 Tf (two) Tj ET", kResources);
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentCache cache;
    {
        ContentEditor first(doc.pdf(), page, true, fonts, embedded, &cache);
        EXPECT_EQ(ReadAll(first).size(), 2u);
    }
    const int readsOfOnePage = fonts.calls;
    ASSERT_GT(readsOfOnePage, 0);
    {
        ContentEditor second(doc.pdf(), page, true, fonts, embedded, &cache);
        EXPECT_EQ(ReadAll(second).size(), 2u);
        TPDFStack stack{};
        ASSERT_TRUE(second.InitStack(stack));
        ASSERT_TRUE(second.NextRecord(stack));
        ASSERT_TRUE(second.RemoveCurrent(0));
        ASSERT_TRUE(second.Flush());
    }
    {
        ContentEditor third(doc.pdf(), page, true, fonts, embedded, &cache);
        EXPECT_EQ(ReadAll(third).size(), 2u);  // the replacement of the removed Tj, and the kept one
    }
    EXPECT_EQ(fonts.calls, readsOfOnePage);
    // Without the cache every editor reads for itself.
    ContentEditor alone(doc.pdf(), page, true, fonts, embedded);
    ReadAll(alone);
    EXPECT_GT(fonts.calls, readsOfOnePage);
}

// The kerning gathered on a content after it was stored is a part of what the cache holds: the next find
// counts it, and makes room for it by dropping what came in last (or keeps the content beside the others
// when it alone passes the budget).
TEST(ContentCacheTest, KerningGatheredAfterStoringCountsAtTheNextFind) {
    using pdfengine::ReadContent;
    const QPDFObjGen first(1, 0), second(2, 0);
    auto firstRead = std::make_shared<ReadContent>();
    auto secondRead = std::make_shared<ReadContent>();
    secondRead->content.texts.reserve(1u << 16);  // larger than one step of the tally's growth
    constexpr std::size_t kRoom = 4096;
    const std::size_t firstBytes = firstRead->MemoryUse();
    const std::size_t budget = firstBytes + secondRead->MemoryUse() + kRoom;
    ContentCache cache(budget);
    cache.Store(first, firstRead);
    cache.Store(second, secondRead);
    EXPECT_EQ(cache.Find(first), firstRead);
    EXPECT_EQ(cache.Find(second), secondRead);

    // Pairs counted on the first content: more than the room left, then more than the whole budget.
    auto growTo = [&](std::size_t bytes) {
        for (uint64_t pair = 0; firstRead->MemoryUse() <= bytes; ++pair)
            firstRead->kerning[7].pairs[pair] = {};
    };
    growTo(firstBytes + kRoom);
    ASSERT_LT(firstRead->MemoryUse(), budget);
    EXPECT_EQ(cache.Find(first), firstRead);
    EXPECT_EQ(cache.Find(second), nullptr);

    growTo(budget);
    EXPECT_EQ(cache.Find(first), firstRead);
    EXPECT_EQ(cache.Find(first), firstRead);
}

// What the cache counts of a content grows with each of its lists: one left out would let the cache hold
// more than its budget (a page of many rules, such as a ruled form or table, holds many).
TEST(ContentCacheTest, EveryListOfAContentCountsInItsMemory) {
    using pdfengine::ReadContent;
    constexpr std::size_t kItems = 64;
    const struct {
        const char* list;
        std::function<std::size_t(ReadContent&, std::size_t)>
            room;  // makes room for so many, returns its bytes
    } cases[] = {
        {"bytes",
         [](ReadContent& r, std::size_t n) {
             r.bytes.data.reserve(n);
             return r.bytes.data.capacity();
         }},
        {"records",
         [](ReadContent& r, std::size_t n) {
             r.content.records.reserve(n);
             return r.content.records.capacity() * sizeof(pdfengine::TextRecord);
         }},
        {"pieces",
         [](ReadContent& r, std::size_t n) {
             r.content.pieces.reserve(n);
             return r.content.pieces.capacity() * sizeof(pdfengine::RecordPiece);
         }},
        {"characters",
         [](ReadContent& r, std::size_t n) {
             r.content.texts.reserve(n);
             return r.content.texts.capacity() * sizeof(char16_t);
         }},
        {"matrices",
         [](ReadContent& r, std::size_t n) {
             r.content.matrices.reserve(n);
             return r.content.matrices.capacity() * sizeof(Matrix);
         }},
        {"templates",
         [](ReadContent& r, std::size_t n) {
             r.content.templates.reserve(n);
             return r.content.templates.capacity() * sizeof(QPDFObjectHandle);
         }},
        {"rules",
         [](ReadContent& r, std::size_t n) {
             r.content.rules.reserve(n);
             return r.content.rules.capacity() * sizeof(pdfengine::Rule);
         }},
    };
    for (const auto& c : cases) {
        ReadContent read;
        const std::size_t before = read.MemoryUse();
        const std::size_t had = c.room(read, 0);
        const std::size_t has = c.room(read, kItems);
        EXPECT_GE(read.MemoryUse(), before + has - had) << c.list;
    }
}

// The content being worked on stays found however large it is (a page opened for each of its records is
// read once), until another content larger than the budget takes its place; the others stay in the budget.
TEST(ContentCacheTest, OneContentLargerThanTheBudgetIsKeptBesideTheOthers) {
    using pdfengine::ReadContent;
    auto small = std::make_shared<ReadContent>();
    const std::size_t budget = 2 * small->MemoryUse();
    auto large = [&] {
        auto read = std::make_shared<ReadContent>();
        read->bytes.data.reserve(budget);
        return read;
    };
    const QPDFObjGen smallOwner(1, 0), firstLarge(2, 0), secondLarge(3, 0);
    ContentCache cache(budget);
    const auto first = large(), second = large();
    cache.Store(smallOwner, small);
    cache.Store(firstLarge, first);
    EXPECT_EQ(cache.Find(firstLarge), first);
    EXPECT_EQ(cache.Find(firstLarge), first);
    cache.Store(secondLarge, second);
    EXPECT_EQ(cache.Find(firstLarge), nullptr);
    EXPECT_EQ(cache.Find(secondLarge), second);
    EXPECT_EQ(cache.Find(smallOwner), small);
    cache.Forget(secondLarge);
    EXPECT_EQ(cache.Find(secondLarge), nullptr);
}

// The budget follows the document's pages within its floor and ceiling; a smaller budget drops the
// contents that came in last.
TEST(ContentCacheTest, TheBudgetFollowsTheDocumentsPages) {
    using pdfengine::ContentCacheBudget;
    using pdfengine::kContentCacheBytesPerPage;
    using pdfengine::kContentCacheMaxBytes;
    using pdfengine::kContentCacheMinBytes;
    const struct {
        std::size_t pages;
        std::size_t budget;
    } cases[] = {
        {0, kContentCacheMinBytes},
        {3, kContentCacheMinBytes},
        {kContentCacheMinBytes / kContentCacheBytesPerPage + 1,
         kContentCacheMinBytes + kContentCacheBytesPerPage},
        {kContentCacheMaxBytes / kContentCacheBytesPerPage, kContentCacheMaxBytes},
        {kContentCacheMaxBytes / kContentCacheBytesPerPage + 1, kContentCacheMaxBytes},
        {SIZE_MAX, kContentCacheMaxBytes},
    };
    for (const auto& c : cases) EXPECT_EQ(ContentCacheBudget(c.pages), c.budget) << c.pages << " pages";

    using pdfengine::ReadContent;
    std::vector<std::shared_ptr<ReadContent>> reads;
    ContentCache cache(1u << 20);
    for (int i = 1; i <= 3; ++i) {
        reads.push_back(std::make_shared<ReadContent>());
        cache.Store(QPDFObjGen(i, 0), reads.back());
    }
    cache.SetBudget(2 * reads.front()->MemoryUse());
    EXPECT_EQ(cache.Find(QPDFObjGen(1, 0)), reads[0]);
    EXPECT_EQ(cache.Find(QPDFObjGen(2, 0)), reads[1]);
    EXPECT_EQ(cache.Find(QPDFObjGen(3, 0)), nullptr);
}

// A rewritten content waits uncompressed while the cache keeps its bytes anyway, so that a page rewritten
// again later is compressed once; once nothing else holds them, the next content stored compresses it.
TEST(ContentCacheTest, RewrittenPagesAreCompressedOnceAndASecondRewriteReusesTheStream) {
    ScratchFolder dir;
    TestPdf doc;
    doc.AddObject("courier", kCourierDict);
    doc.AddObject("sans", ProportionalFontDict());
    QPDFObjectHandle first =
        doc.AddPage("BT /F1 12 Tf 50 200 Td (one) Tj (two) Tj (three) Tj ET", kResources);
    QPDFObjectHandle second = doc.AddPage("BT /F1 12 Tf 50 200 Td (four) Tj ET", kResources);
    QPDFObjectHandle third = doc.AddPage("BT /F1 12 Tf 50 200 Td (five) Tj (six) Tj ET", kResources);
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentCache cache;
    pdfengine::ContentStorage storage(doc.pdf());
    auto removeFirstRecord = [&](QPDFObjectHandle page) {
        ContentEditor editor(doc.pdf(), page, true, fonts, embedded, &cache, &storage);
        TPDFStack stack{};
        ASSERT_TRUE(editor.InitStack(stack));
        ASSERT_TRUE(editor.NextRecord(stack));
        ASSERT_TRUE(editor.RemoveCurrent(0));
        ASSERT_TRUE(editor.Flush());
    };
    auto compressed = [](QPDFObjectHandle page) {
        QPDFObjectHandle filter = page.getKey("/Contents").getDict().getKey("/Filter");
        return filter.isName() && filter.getName() == "/FlateDecode";
    };
    removeFirstRecord(first);
    QPDFObjectHandle rewrite = first.getKey("/Contents");
    const size_t objects = doc.pdf().getObjectCount();
    EXPECT_FALSE(compressed(first));  // it may be rewritten again at once
    removeFirstRecord(first);
    EXPECT_EQ(first.getKey("/Contents").getObjGen(), rewrite.getObjGen());
    EXPECT_EQ(doc.pdf().getObjectCount(), objects);
    removeFirstRecord(second);
    EXPECT_FALSE(compressed(first));  // the cache holds its bytes: it may be rewritten again later
    EXPECT_FALSE(compressed(second));
    // The stream reads the waiting bytes, as the cache does.
    EXPECT_EQ(StoredContent(first, true), cache.Find(first.getObjGen())->bytes.data);
    removeFirstRecord(third);
    cache.Forget(first.getObjGen());
    cache.Forget(second.getObjGen());
    removeFirstRecord(third);  // another store: the contents only the storage holds are compressed now
    EXPECT_TRUE(compressed(first));
    EXPECT_TRUE(compressed(second));
    EXPECT_FALSE(compressed(third));
    storage.Finish();
    EXPECT_TRUE(compressed(third));
    ASSERT_TRUE(embedded.Finalize());
    doc.Write(dir / "rewritten.pdf");
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "rewritten.pdf").string()}).exitCode, 0);
    // The second rewrite removed the first record it read: what the first rewrite left of "one".
    EXPECT_EQ(Stripped(PageText(dir / "rewritten.pdf", 1, true)), "twothree");
    EXPECT_EQ(Stripped(PageText(dir / "rewritten.pdf", 2, true)), "");
    EXPECT_EQ(Stripped(PageText(dir / "rewritten.pdf", 3, true)), "six");
}

}  // namespace
