// A content's bytes are what qpdf's decoding gives, whether the engine decompresses a stream itself (plain
// FlateDecode) or leaves it to qpdf: whole, cut short, with a bad checksum or bytes after its end, with
// parameters, with a filter qpdf does not know; and every page of the corpus.
#include <gtest/gtest.h>

#include <fstream>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "pdfengine/content/content_operators.h"

namespace {

std::string Deflated(const std::string& data) {
    std::string out;
    Pl_String collect("compressed", nullptr, out);
    Pl_Flate deflate("deflate", &collect, Pl_Flate::a_deflate);
    deflate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    deflate.finish();
    return out;
}

// What qpdf's own decoding gives of a stream: all it could decode, also before an error.
std::string QpdfDecoded(QPDFObjectHandle stream) {
    std::string out;
    Pl_String collect("decoded", nullptr, out);
    try {
        stream.pipeStreamData(&collect, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
    }
    return out;
}

QPDFObjectHandle StreamOf(QPDF& pdf, const std::string& raw, const std::string& dictionary) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, raw);
    stream.replaceDict(QPDFObjectHandle::parse(dictionary));
    return stream;
}

TEST(ContentBytes, StreamsDecodedAsQpdfDecodesThem) {
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "0 0 m " + std::to_string(i) + " 1 l S\n";
    const std::string text = "BT /F1 12 Tf 72 720 Td (Hello) Tj ET\n";
    const std::string whole = Deflated(text);
    std::string badChecksum = whole;
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    struct Case {
        const char* what;
        std::string raw;
        std::string dictionary;
        bool incomplete;
    };
    const std::vector<Case> cases = {
        {"whole", whole, "<< /Filter /FlateDecode >>", false},
        {"filter in an array", whole, "<< /Filter [ /FlateDecode ] >>", false},
        {"empty parameters", whole, "<< /Filter /FlateDecode /DecodeParms null >>", false},
        {"empty parameters in an array", whole, "<< /Filter [ /FlateDecode ] /DecodeParms [ null ] >>",
         false},
        {"large, far smaller compressed", Deflated(large), "<< /Filter /FlateDecode >>", false},
        {"cut short", whole.substr(0, whole.size() / 2), "<< /Filter /FlateDecode >>", false},
        {"bad checksum", badChecksum, "<< /Filter /FlateDecode >>", false},
        {"bytes after the end", whole + "\ngarbage", "<< /Filter /FlateDecode >>", false},
        {"not compressed at all", text, "<< /Filter /FlateDecode >>", false},
        {"nothing", "", "<< /Filter /FlateDecode >>", false},
        {"parameters", whole, "<< /Filter /FlateDecode /DecodeParms << /Predictor 1 >> >>", false},
        {"two filters", Deflated(whole), "<< /Filter [ /FlateDecode /FlateDecode ] >>", false},
        {"no filter", text, "<< >>", false},
        {"a filter qpdf does not know", whole, "<< /Filter /NoSuchDecode >>", true},
    };
    for (const Case& c : cases) {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.emptyPDF();
        QPDFObjectHandle stream = StreamOf(pdf, c.raw, c.dictionary);
        const pdfengine::ContentBytes bytes = pdfengine::ReadFormContent(stream);
        EXPECT_EQ(bytes.incomplete, c.incomplete) << c.what;
        EXPECT_EQ(bytes.data, c.incomplete ? std::string() : QpdfDecoded(stream)) << c.what;
    }
}

// A page's streams are joined with a newline between two unless the first ends with one, a stream qpdf
// cannot decode left out.
TEST(ContentBytes, PageStreamsJoined) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFObjectHandle contents = QPDFObjectHandle::newArray();
    contents.appendItem(StreamOf(pdf, Deflated("q 1 0 0 1 0 0 cm"), "<< /Filter /FlateDecode >>"));
    contents.appendItem(StreamOf(pdf, "BT ET\n", "<< >>"));
    contents.appendItem(StreamOf(pdf, "x", "<< /Filter /NoSuchDecode >>"));
    contents.appendItem(StreamOf(pdf, Deflated("Q"), "<< /Filter [ /FlateDecode ] >>"));
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
    page.replaceKey("/Contents", contents);
    const pdfengine::ContentBytes bytes = pdfengine::ReadPageContent(page);
    EXPECT_EQ(bytes.data, "q 1 0 0 1 0 0 cm\nBT ET\nQ");
    EXPECT_TRUE(bytes.incomplete);
}

// A page whose streams reach the bound on reading is not whole, also when a stream ends right at the
// bound and the ones after it are left out (rewriting such a page would drop them).
TEST(ContentBytes, PageCutAtTheBoundIsNotWhole) {
    const std::string first = "0 0 m 10 10 l S\n";  // 16 bytes
    const std::string second = "BT ET\n";
    struct Case {
        const char* what;
        std::string firstDictionary;
        std::string firstRaw;
        std::size_t bound;
        bool incomplete;
    };
    const std::vector<Case> cases = {
        {"both fit", "<< >>", first, 64, false},
        {"first ends at the bound", "<< >>", first, first.size(), true},
        {"compressed first ends at the bound", "<< /Filter /FlateDecode >>", Deflated(first), first.size(),
         true},
        {"first longer than the bound", "<< >>", first, first.size() - 1, true},
        {"second cut", "<< >>", first, first.size() + 2, true},
    };
    for (const Case& c : cases) {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.emptyPDF();
        QPDFObjectHandle contents = QPDFObjectHandle::newArray();
        contents.appendItem(StreamOf(pdf, c.firstRaw, c.firstDictionary));
        contents.appendItem(StreamOf(pdf, second, "<< >>"));
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
        page.replaceKey("/Contents", contents);
        const pdfengine::ContentBytes bytes = pdfengine::ReadPageContent(page, c.bound);
        EXPECT_EQ(bytes.incomplete, c.incomplete) << c.what;
        EXPECT_LE(bytes.data.size(), c.bound) << c.what;
        if (!c.incomplete) {
            EXPECT_EQ(bytes.data, first + second) << c.what;
        }
    }
}

TEST(ContentBytes, EveryCorpusPageAsQpdfDecodesIt) {
    int pages = 0;
    for (const std::string& name : contenttest::CorpusFiles()) {
        QPDF pdf;
        if (!contenttest::OpenCorpusFile(name, pdf)) continue;  // a file that needs a password
        for (QPDFObjectHandle page : pdf.getAllPages()) {
            std::string expected;
            QPDFObjectHandle contents = page.getKey("/Contents");
            const std::vector<QPDFObjectHandle> streams =
                contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
            for (QPDFObjectHandle stream : streams) {
                if (!stream.isStream()) continue;
                if (!expected.empty() && expected.back() != '\n') expected += '\n';
                expected += QpdfDecoded(stream);
            }
            EXPECT_EQ(pdfengine::ReadPageContent(page).data, expected) << name << " page " << pages;
            ++pages;
        }
    }
    EXPECT_GT(pages, 10);
}

}  // namespace
