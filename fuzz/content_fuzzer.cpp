// Content streams: the lexer, the operator reader and the interpreter (text records, templates, graphics
// state) over any bytes, with resources holding a standard font, a Type 3 font and a form.
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>

#include "fuzz/fuzz_target.h"
#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_lexer.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/fonts/font_provider.h"

namespace {

// A trap ends the process, which is how a broken rule becomes a finding. An empty range (end equal
// to start) is accepted.
class CountingSink : public pdfengine::ContentOperatorSink {
  public:
    void Operator(const pdfengine::ContentOperator& op) override {
        if (op.end < op.start) __builtin_trap();
        ++count;
    }
    std::size_t count = 0;
};

// Loads the font anew at each request and keeps no cache, so no decoded font carries over from one
// input to the next.
class DecodingFonts : public pdfengine::FontProvider {
  public:
    std::pair<std::shared_ptr<const pdfengine::DecodedFont>, int32_t> FontFor(
        QPDFObjectHandle font) override {
        return {pdfengine::DecodedFont::Load(font), 1};
    }
};

// One document for every input: its resources only give the content something to refer to.
struct Resources {
    Resources() {
        pdf.emptyPDF();
        pdf.setSuppressWarnings(true);
        // By the /W array of F2, CID 1 is 250 wide, CID 2 is 300, CIDs 5 to 9 are 400, and the
        // others take 500 from /DW. G1 offers the case of a graphics state whose font is null.
        dictionary = QPDFObjectHandle::parse(
            "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
            "            /F2 << /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H"
            "                   /DescendantFonts [ << /Type /Font /Subtype /CIDFontType2 /BaseFont /X"
            "                   /DW 500 /W [ 1 [ 250 300 ] 5 9 400 ] >> ] >> >>"
            "   /ExtGState << /G1 << /Font [ null 12 ] >> >> >>");
        // A stream cannot stand in the parsed text above, so the form is made separately and added
        // under /XObject. It has no /Resources of its own, though its content names /F1.
        QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "BT /F1 9 Tf (in a form) Tj ET");
        form.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] >>"));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/X1", pdf.makeIndirectObject(form));
        dictionary.replaceKey("/XObject", xobjects);
    }
    // Declared before dictionary and so destroyed after it: the form in the dictionary belongs to
    // this document.
    QPDF pdf;
    QPDFObjectHandle dictionary;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built at the first input and shared by the later ones, so a run must leave it unchanged for
    // a finding to repeat from its input alone.
    static Resources resources;
    const std::string content(reinterpret_cast<const char*>(data), size);

    pdfengine::ContentLexer lexer(content);
    for (pdfengine::ContentToken token = lexer.Next(); token != pdfengine::ContentToken::End;
         token = lexer.Next()) {
        // With 10 bytes of content a token may end at 10, just past the last byte, but not at 11.
        if (lexer.TokenEnd() < lexer.TokenStart() || lexer.TokenEnd() > content.size()) __builtin_trap();
        if (lexer.TokenEnd() == lexer.TokenStart()) break;  // no progress would loop forever
    }

    CountingSink sink;
    // Starts again from the raw bytes, whatever the lexer loop above made of them. No exception is
    // caught in this function, so one that escapes the parser or the interpreter ends the run as a
    // finding.
    const pdfengine::ParseSummary summary = pdfengine::ParseContentOperators(content, sink);
    if (summary.lastOperatorEnd > content.size()) __builtin_trap();

    DecodingFonts fonts;
    const pdfengine::InterpretedContent interpreted =
        pdfengine::InterpretContent(content, resources.dictionary, fonts);
    if (interpreted.lastOperatorEnd > content.size()) __builtin_trap();
    return 0;
}
