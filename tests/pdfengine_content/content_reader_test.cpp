// The engine's reader of content operators delivers exactly what qpdf's content parser delivers (operators,
// operands, byte ranges), on damaged content too: edge cases of every token kind, every content of the
// corpus, and many damaged variants of them.
#include <gtest/gtest.h>

#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <random>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_resources.h"
#include "qpdf_content_oracle.h"

namespace {

using contenttest::QpdfOperatorDump;
using contenttest::ReaderOperatorDump;

// Also with arrays read by the sink, as the interpreter reads them.
void ExpectSameAsQpdf(const std::string& data, const std::string& what) {
    // Read once, as the expected value of both modes.
    const std::string qpdf = QpdfOperatorDump(data);
    // A failed ASSERT leaves only this helper: the second mode is skipped for this content, but
    // the caller's loop goes on to its next one.
    ASSERT_EQ(ReaderOperatorDump(data, false), qpdf) << what;
    ASSERT_EQ(ReaderOperatorDump(data, true), qpdf) << what << " (arrays read by the sink)";
}

TEST(ContentReader, TokensAndDamageAsQpdfReadsThem) {
    // A case with zero bytes needs std::string with an explicit length, which must follow each
    // edit of the literal: a plain literal would end at its first zero. One literal is also split
    // after \0, because the digit 2 that follows would otherwise join the octal escape.
    const std::vector<std::string> cases = {
        "",
        "   \n% only a comment",
        "1 2 Td (a\\(b\\)c) Tj [(x) -10 (y)] TJ /F1 12 Tf <48 65 6> Tj 12 ",
        "BT/F1 12Tf(x)Tj ET (a)(b)Tj [1 2]3 TJ",
        // numbers
        "1.2.3 -.5 +3 . - + 1-2 x 1e5 -. 5. +5.5.5 0.000001 00012 -0 +.5 .5. y",
        "-9223372036854775808 x 9223372036854775807 y",
        "123456789012345678 -999999999999999999 1234567890123456789 +000000000000000000007 -0 x",
        "1 0 0 1 0 0 cm 99999999999999999999 x 1 y",
        "9007199254740992.5 900719925474099.3 0.9007199254740993 1234567890123456789.0 "
        "12345678901234567890.0 "
        ".0000000000000000000001 .00000000000000000000001 -0.0 -.0 0.30000000000000004 [-0.0 .1 1.] TJ",
        "[1 2 99999999999999999999] TJ q",
        // names
        "/A#20B /# /#4 / /#4x /#g1 /a#00b /a#2 /a/b /#41#42 x",
        // strings
        "(a\\\nb) (\\101\\7\\777) (\\q) (\\1234\\8\\18) x",
        "(a\\\rx) t (a\\\n\rx) u (a\n\rb) v (a\r\nb\rc\n\\\r\nd) w (n(es(t)ed)) z",
        "(a\\nb\\rc\\td\\be\\ff\\\\g\\)h\\(i) Tj",
        "(unterminated",
        "(unterminated \\",
        // hexadecimal strings
        "<4g> x <> <41 > < 4 1 4> y <4<> z <4\n1>w <41",
        // stray and unexpected tokens
        ") ] } { >> > x",
        "true false null truex x",
        "[) ) ) ) ) ) ) 1] TJ x",
        "[) ) ) 1 2 3 4 ) ) ) ) ] TJ [) ) ) 1 2 3 ) ) ) ] TJ",
        "[) ) ) [1 2] ) ) ) ] TJ [) ) ) [] ) ) ) ] TJ [) ) ) null null null null ) ) ) ] x",
        "<< /A ) ) ) /B 1 2 ) ) ) >> x << /A ) ) ) /B 1 2 3 ) ) ) >> y",
        "[1 ) 2] TJ [1 } 2] TJ [1 >> 2] TJ [(a) <zz> (b)] TJ << /A ] >> x",
        "<< /A 1 /B >> BDC << 1 2 >> x <</A 1>>BDC",
        "[[1 [2]] 3] TJ [[[[[[[[[[1]]]]]]]]]] TJ",
        // arrays of strings and numbers, with what interrupts them
        "[(a(b)c) (d\\)e) 5(f\rg)-3 % c\n(h)] TJ [ (a)\v-1\f] TJ [(a) 1.5 -.5 5. +7 -0 . 1.2.3] TJ",
        "[(a) 1234567890123456789 (b) 12345678901234567890.5 (c) /N (d)]TJ[(e)(f)]TJ[(g)1 2(h",
        std::string("[(x\0y) 1\0 2 (z)\0] TJ", 20),
        "[1 2",
        "<< /A [1 ",
        "% x\n1 0 0 1 0 0 cm%c\nBT\rET\r\n",
        std::string("1\0"
                    "2 Td /a\0b 1 Td (a\0b) Tj T\0j\n",
                    30),  // the bytes of both literals, without the terminating zero
        "1\v2 Td 1\f2\r3\n4 x \xff\xfe 1 \x80x",
        // inline images
        "BI /W 1 /H 1 ID xyEI Q",
        "BI /W 1 ID x EI y EI Q",
        "BI ID abc",
        "BI /W 1 ID  EI EI Q",
        "q BI ID EI Q",
        "BI /W 1 ID abcEI Q",
        "BI /W 1 ID abc EIQ Q",
        "BI /W 1 ID abc EI} q Q",
        "BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\xff"
        "EI\x02\x03 EI Q BT (after) Tj ET",
        "ID",
    };
    for (const std::string& data : cases) ExpectSameAsQpdf(data, data);
    // Neighbouring depths, 500 and 501, with the reader held to whatever qpdf does at each of
    // them.
    ExpectSameAsQpdf(std::string(500, '[') + "1" + std::string(500, ']') + " TJ x", "500 deep");
    ExpectSameAsQpdf(std::string(501, '[') + "1" + std::string(501, ']') + " TJ x", "501 deep");
    // Read in pairs, these are 300 dictionary openings with no closing, not hexadecimal strings.
    ExpectSameAsQpdf(std::string(600, '<') + " x", "600 <");
}

// Decimals of every length and point position, as operands and as array elements.
TEST(ContentReader, DecimalsAsQpdfReadsThem) {
    // The standard fixes the sequence of mt19937 for a given seed, so each run tests the same
    // numbers. The plain remainders below keep that true, as the results of the library's
    // distributions may differ between implementations.
    std::mt19937 random(20261221);
    std::string numbers;
    for (int i = 0; i < 2000; ++i) {
        const size_t digits = 1 + random() % 24;
        std::string number;
        for (size_t d = 0; d < digits; ++d) number += static_cast<char>('0' + random() % 10);
        // The position runs from 0 to digits, both included, so the point may also lead or trail:
        // 123 can become .123, 1.23, 12.3 or 123.
        number.insert(random() % (digits + 1), ".");
        numbers += (random() % 2 ? "-" : "") + number + " ";
    }
    // The same numbers come twice: first as operands of x, then inside an array, where the sink
    // may read them.
    ExpectSameAsQpdf(numbers + "x [" + numbers + "] TJ", "decimals");
}

// The data of each page and of each form XObject, file by file. The strings are the vector's own
// and outlive the QPDF they were read from.
std::vector<std::string> CorpusContents() {
    std::vector<std::string> contents;
    for (const std::string& name : contenttest::CorpusFiles()) {
        QPDF pdf;
        if (!contenttest::OpenCorpusFile(name, pdf)) continue;  // a file that needs a password
        for (QPDFObjectHandle page : pdf.getAllPages())
            contents.push_back(pdfengine::ReadPageContent(page).data);
        // Goes through all objects of the file rather than the resources of its pages, so forms
        // that no page draws are read too.
        for (QPDFObjectHandle object : pdf.getAllObjects())
            if (pdfengine::IsFormXObject(object)) contents.push_back(pdfengine::ReadFormContent(object).data);
    }
    return contents;
}

TEST(ContentReader, EveryCorpusContentAsQpdfReadsIt) {
    const std::vector<std::string> contents = CorpusContents();
    // Without this, a corpus that is missing or cannot be opened would leave the loop empty and
    // the test green.
    ASSERT_GT(contents.size(), 10u);
    for (size_t i = 0; i < contents.size(); ++i)
        ExpectSameAsQpdf(contents[i], "corpus content " + std::to_string(i));
}

// Damage of the kinds real files show: bytes cut out, delimiters and escapes put in, a content cut short.
TEST(ContentReader, DamagedCorpusContentAsQpdfReadsIt) {
    const std::vector<std::string> contents = CorpusContents();
    // The "\0" entry becomes an empty string here, since it is built from a C string. The
    // insertion below relies on that and puts in one zero byte for it.
    const std::string inserts[] = {"(",    ")",  "[",  "]",   "<",
                                   ">",    "<<", ">>", "{",   "}",
                                   "/",    "#",  "%",  "\\",  "\r",
                                   "\n",   " ",  "\0", "BI ", " ID ",
                                   " EI ", "1e", ".",  "-",   "99999999999999999999"};
    // With the fixed seed and an unchanged corpus, the round number in a failure message stands
    // for the same damaged content on each run. Adding or removing a draw changes the rounds after
    // it.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string data = contents[random() % contents.size()];
        // Keeps the rounds quick: long contents come to 4096 to 4607 bytes. One only just over
        // 4096 may grow instead, filled up with zero bytes.
        if (data.size() > 4096) data.resize(4096 + random() % 512);
        const int edits = 1 + static_cast<int>(random() % 6);
        // Edits build on each other, and erasing or cutting can leave nothing. The loop must stop
        // then, because the remainder by a size of zero is undefined.
        for (int e = 0; e < edits && !data.empty(); ++e) {
            const size_t at = random() % data.size();
            switch (random() % 4) {
                case 0:
                    // Asks for 1 to 8 bytes; erase takes fewer when the end of the data is nearer.
                    data.erase(at, 1 + random() % 8);
                    break;
                case 1: {
                    const std::string& insert = inserts[random() % std::size(inserts)];
                    data.insert(at, insert.empty() ? std::string(1, '\0') : insert);
                    break;
                }
                case 2:
                    data[at] = static_cast<char>(random() % 256);
                    break;
                default:
                    // Keeps the bytes before at. With at equal to 0 the content becomes empty,
                    // which ends the edits but is still compared.
                    data.resize(at);
                    break;
            }
        }
        ExpectSameAsQpdf(data, "damaged round " + std::to_string(round));
    }
}

}  // namespace
