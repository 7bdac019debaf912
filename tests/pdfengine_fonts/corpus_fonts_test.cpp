// Every font of every corpus PDF, decoded the way the content interpreter uses it: each string shown on
// each page and in the forms it draws. Printable glyphs must have a width and a meaning, and the text the
// corpus table says a page holds must come out of its strings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <sstream>

#include "font_test_support.h"

namespace {

namespace fs = std::filesystem;
using pdfengine::DecodedFont;
using pdfengine::DecodedGlyph;

// What one page shows. The page's walker and the walkers of its nested forms all add to the same
// object.
struct ShownText {
    std::u16string text;  // all strings of the page, in content order
    size_t glyphs = 0;
    std::vector<std::string> problems;
};

// True as soon as one unit is visible. Controls, spaces, the soft hyphen and the replacement
// character do not count, so U+00A0 alone gives false and a space followed by "A" gives true.
// Empty text gives false.
bool IsPrintable(const std::u16string& text) {
    for (char16_t unit : text) {
        if (unit > 0x20 && unit != 0xA0 && unit != 0xAD && !(unit >= 0x7F && unit < 0xA0) && unit != 0xFFFD)
            return true;
    }
    return false;
}

// Follows a content stream as qpdf parses it. Operands arrive before their operator, so they are
// collected until an operator comes, which then uses them to choose a font, show strings or enter
// a form.
class ContentWalker : public QPDFObjectHandle::ParserCallbacks {
  public:
    // The output and the set of seen forms are held by reference and shared with nested walkers,
    // so both must outlive the walk. The depth grows by one per nested form.
    ContentWalker(QPDFObjectHandle resources, ShownText& out, std::set<QPDFObjGen>& formsSeen, int depth)
        : resources_(resources), out_(out), formsSeen_(formsSeen), depth_(depth) {}

    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator()) {
            operands_.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "Tf" && !operands_.empty() && operands_[0].isName()) {
            font_ = FontNamed(operands_[0].getName());
        } else if ((op == "Tj" || op == "'") && !operands_.empty()) {
            Show(operands_.back());
        } else if (op == "\"" && operands_.size() == 3) {
            // This operator takes word spacing and character spacing before the string, so the
            // string is the third operand.
            Show(operands_[2]);
        } else if (op == "TJ" && !operands_.empty() && operands_[0].isArray()) {
            // The array mixes strings with position adjustments; Show passes over the numbers.
            for (QPDFObjectHandle item : operands_[0].aitems()) Show(item);
        } else if (op == "Do" && !operands_.empty() && operands_[0].isName()) {
            DrawForm(operands_[0].getName());
        }
        // Cleared after operators that are not handled too, or their operands would be taken for
        // those of the next one.
        operands_.clear();
    }
    void handleEOF() override {}

  private:
    // A name that the resources lack is handed to Load as a null object. Writing the test as "not
    // greater than zero" also catches a width that is not a number.
    std::shared_ptr<const DecodedFont> FontNamed(const std::string& name) {
        QPDFObjectHandle fonts =
            resources_.isDictionary() ? resources_.getKey("/Font") : QPDFObjectHandle::newNull();
        QPDFObjectHandle dict = fonts.isDictionary() ? fonts.getKey(name) : QPDFObjectHandle::newNull();
        auto font = DecodedFont::Load(dict);
        if (!(font->SpaceWidth() > 0)) out_.problems.push_back(font->BaseFont() + ": no space width");
        return font;
    }

    // A string shown before a font is chosen is skipped and adds no glyphs.
    void Show(QPDFObjectHandle string) {
        if (!string.isString() || !font_) return;
        std::vector<DecodedGlyph> glyphs;
        font_->Decode(string.getStringValue(), glyphs);
        for (const DecodedGlyph& glyph : glyphs) {
            ++out_.glyphs;
            out_.text += glyph.text;
            if (glyph.text.find(u'\uFFFD') != std::u16string::npos)
                out_.problems.push_back(font_->BaseFont() + ": no text for code " +
                                        std::to_string(glyph.code));
            // Blank glyphs may have no width, so only text with something visible is held to it.
            if (IsPrintable(glyph.text) && !(glyph.width > 0))
                out_.problems.push_back(font_->BaseFont() + ": no width for code " +
                                        std::to_string(glyph.code));
        }
    }

    void DrawForm(const std::string& name) {
        QPDFObjectHandle xobjects =
            resources_.isDictionary() ? resources_.getKey("/XObject") : QPDFObjectHandle::newNull();
        QPDFObjectHandle form = xobjects.isDictionary() ? xobjects.getKey(name) : QPDFObjectHandle::newNull();
        // The insert comes last, so just real forms within the depth limit are recorded. It fails
        // for a form already seen, which ends cycles and means that a form drawn twice on a page
        // adds its text once.
        if (!form.isStream() || NameOf(form.getDict().getKey("/Subtype")) != "/Form" || depth_ > 16 ||
            !formsSeen_.insert(form.getObjGen()).second)
            return;
        QPDFObjectHandle formResources = form.getDict().getKey("/Resources");
        // A form without its own resources uses those of the content that draws it. The inner
        // walker starts without a font, so the form has to choose one before its strings count.
        ContentWalker inner(formResources.isDictionary() ? formResources : resources_, out_, formsSeen_,
                            depth_ + 1);
        QPDFObjectHandle::parseContentStream(form, &inner);
    }

    // Lets a missing or odd /Subtype compare as an empty string, since the type is checked before
    // the name is read.
    static std::string NameOf(QPDFObjectHandle value) {
        return value.isName() ? value.getName() : std::string();
    }

    QPDFObjectHandle resources_;
    ShownText& out_;
    std::set<QPDFObjGen>& formsSeen_;
    int depth_;
    std::vector<QPDFObjectHandle> operands_;
    std::shared_ptr<const DecodedFont> font_;
};

// Text as the comparison sees it: no white space, the Latin ligatures spelt out.
std::string Comparable(const std::u16string& text) {
    std::u16string out;
    for (char16_t unit : text) {
        switch (unit) {
            case 0xFB00:
                out += u"ff";
                break;
            case 0xFB01:
                out += u"fi";
                break;
            case 0xFB02:
                out += u"fl";
                break;
            case 0xFB03:
                out += u"ffi";
                break;
            case 0xFB04:
                out += u"ffl";
                break;
            case 0xAD:
                break;  // soft hyphen
            default:
                // Drops controls and spaces, including the no-break space and the ideographic
                // space U+3000, since PDF text often marks word gaps by position and not by a
                // character.
                if (unit > 0x20 && unit != 0xA0 && unit != 0x3000) out.push_back(unit);
        }
    }
    return fonttest::Utf8(out);
}

// Working on bytes is fine for UTF-8, because 0x20 never occurs inside a multi-byte character.
std::string WithoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') out.push_back(c);
    }
    return out;
}

// search=TEXT@PAGE:COUNT,... entries of cases.tsv: the pages on which the text occurs.
std::map<std::string, std::vector<std::pair<int, std::string>>> ExpectedTexts() {
    // Maps a file name to pairs of page number, counted from 1, and text.
    std::map<std::string, std::vector<std::pair<int, std::string>>> expected;
    std::ifstream table(fs::path(FONT_TEST_CORPUS_DIR) / "cases.tsv");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string file, field;
        std::getline(fields, file, '\t');
        while (std::getline(fields, field, '\t')) {
            if (field.rfind("search=", 0) != 0) continue;
            // The last '@' divides text from pages, so the text may contain one itself. For
            // "search=a@b@1:2,3:0" the text is "a@b" and the pages are "1:2" and "3:0"; the 7
            // below is the length of "search=".
            const size_t at = field.rfind('@');
            const std::string text = field.substr(7, at - 7);
            std::istringstream pages(field.substr(at + 1));
            std::string page;
            while (std::getline(pages, page, ',')) {
                const size_t colon = page.find(':');
                // A count of zero says the text is not on that page, so in the example just page 1
                // is kept.
                if (colon != std::string::npos && std::stoi(page.substr(colon + 1)) > 0)
                    expected[file].push_back({std::stoi(page.substr(0, colon)), text});
            }
        }
    }
    return expected;
}

TEST(CorpusFonts, EveryShownStringDecodes) {
    const fs::path corpus(FONT_TEST_CORPUS_DIR);
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    auto expected = ExpectedTexts();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".pdf") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(entry.path().c_str());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        std::vector<ShownText> shown(pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            // A new set for each page, so that a form shared by several pages is walked on each of
            // them.
            std::set<QPDFObjGen> formsSeen;
            // Resources may be inherited from the page tree, which getAttribute looks up; the
            // false asks it not to copy a shared dictionary.
            ContentWalker walker(pages[i].getAttribute("/Resources", false), shown[i], formsSeen, 0);
            pages[i].parseContents(&walker);
            EXPECT_GT(shown[i].glyphs, 0u) << "page " << i + 1;
            for (const std::string& problem : shown[i].problems)
                ADD_FAILURE() << "page " << i + 1 << ": " << problem;
        }
        // A file without entries in the table gets an empty list here and is checked for glyphs
        // and problems alone.
        for (const auto& [page, text] : expected[name]) {
            // Must stop the test, not just record a failure, because the page number is used as an
            // index next.
            ASSERT_LE(static_cast<size_t>(page), shown.size());
            EXPECT_NE(Comparable(shown[page - 1].text).find(WithoutSpaces(text)), std::string::npos)
                << "page " << page << " lacks \"" << text << "\": " << Comparable(shown[page - 1].text);
        }
    }
    // Without this an empty corpus directory would pass.
    EXPECT_GT(files, 0);
}

}  // namespace
