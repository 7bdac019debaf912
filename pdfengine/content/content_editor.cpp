#include "pdfengine/content/content_editor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_resources.h"
#include "pdfengine/content/content_splice.h"
#include "pdfengine/content/replaced_text.h"

namespace pdfengine {

struct ContentEditor::Impl {
    Impl(QPDF& pdf, QPDFObjectHandle owner, bool isPage, FontProvider& fonts, EmbeddedFonts& embedded)
        : pdf(pdf), owner(owner), isPage(isPage), fonts(fonts), embedded(embedded) {}

    // Reads the content once; the records stay until a flush changes the content.
    void EnsureRead() {
        if (read) return;
        bytes = isPage ? ReadPageContent(owner) : ReadFormContent(owner);
        content = InterpretContent(bytes.data, ContentResources(owner, isPage), fonts);
        read = true;
    }

    std::vector<ReplacedLine> ReplacedLines() const {
        std::vector<RemovedText> removed;
        for (const auto& [index, cut] : removals) removed.push_back({&content.records[index], cut});
        return FindReplacedLines(removed, writtenSpans);
    }

    std::string FlushedContent(const std::vector<ReplacedLine>& replaced) const {
        std::vector<Splice> splices = FollowRules(bytes.data, replaced);
        for (const auto& [index, cut] : removals) {
            const TextRecord& record = content.records[index];
            splices.push_back({record.start, record.end, RemovalReplacement(record, cut)});
        }
        // A Q with nothing to restore is ignored by viewers; inside our q ... Q it would end our
        // wrapping early, so it goes.
        for (const auto& [start, end] : content.unmatchedRestores) splices.push_back({start, end, {}});

        std::string out = "q\n";
        out += ApplySplices(bytes.data, content.lastOperatorEnd, std::move(splices));
        out += '\n';
        if (content.endsInTextObject) out += "ET\n";
        for (int i = 0; i < content.openSaves; ++i) out += "Q ";
        out += "Q\n";
        out += written;
        return out;
    }

    QPDF& pdf;
    QPDFObjectHandle owner;
    bool isPage;
    FontProvider& fonts;
    EmbeddedFonts& embedded;

    bool read = false;
    ContentBytes bytes;
    InterpretedContent content;
    size_t next = 0;                 // index of the record the next read delivers
    std::optional<size_t> current;   // the record last delivered
    std::map<size_t, int> removals;  // record index -> first removed piece
    std::string written;             // operators of the written text
    std::vector<WrittenSpan> writtenSpans;
    std::optional<ContentFontNames> fontNames;
};

ContentEditor::ContentEditor(QPDF& pdf, QPDFObjectHandle owner, bool isPage, FontProvider& fonts,
                             EmbeddedFonts& embedded)
    : impl_(std::make_unique<Impl>(pdf, owner, isPage, fonts, embedded)) {}

ContentEditor::~ContentEditor() = default;

bool ContentEditor::InitStack(TPDFStack& stack) {
    try {
        impl_->EnsureRead();
    } catch (const std::exception&) {
        return false;
    }
    stack = TPDFStack{};
    impl_->next = 0;
    impl_->current.reset();
    return true;
}

bool ContentEditor::NextRecord(TPDFStack& stack) {
    Impl& d = *impl_;
    if (!d.read || d.next >= d.content.records.size()) {
        if (d.next == 0) stack.TextPresent = 0;
        d.current.reset();
        return false;
    }
    TextRecord& record = d.content.records[d.next];
    for (size_t i = 0; i < record.pieces.size(); ++i)
        record.pieces[i].Text = reinterpret_cast<const uint16_t*>(record.texts[i].data());
    stack = record.stack;
    stack.Pieces = record.pieces.empty() ? nullptr : record.pieces.data();
    stack.CutAtPiece = 0;
    d.current = d.next++;
    return true;
}

TextSpacing ContentEditor::CurrentSpacing() const {
    const Impl& d = *impl_;
    if (!d.current) return {};
    const TextRecord& record = d.content.records[*d.current];
    // A spacing no viewer could lay out (infinite, not a number) would make measuring and drawing disagree.
    auto finite = [](double value) { return std::isfinite(value) ? value : 0.0; };
    return {finite(record.charSpacing), finite(record.wordSpacing)};
}

const std::vector<QPDFObjectHandle>& ContentEditor::Templates() {
    try {
        impl_->EnsureRead();
    } catch (const std::exception&) {
    }
    return impl_->content.templates;
}

bool ContentEditor::RemoveCurrent(int32_t cutAtPiece) {
    Impl& d = *impl_;
    if (!d.current) return false;
    const TextRecord& record = d.content.records[*d.current];
    const int cut = std::max(cutAtPiece, 0);
    if (static_cast<size_t>(cut) >= record.pieces.size()) return true;  // nothing from there on
    auto [entry, added] = d.removals.emplace(*d.current, cut);
    if (!added) entry->second = std::min(entry->second, cut);
    return true;
}

bool ContentEditor::WriteText(const Matrix& m, std::u16string_view text, const TextWriteState& state) {
    Impl& d = *impl_;
    if (state.face < 0) return false;
    try {
        const std::vector<PlacedGlyph> glyphs = LayoutText(state.face, text);
        if (glyphs.empty()) return true;
        if (!d.fontNames) d.fontNames.emplace(d.owner, d.isPage);
        std::vector<WrittenRun> runs;
        for (size_t first = 0; first < glyphs.size();) {
            size_t last = first;
            while (last < glyphs.size() && glyphs[last].face == glyphs[first].face) ++last;
            const std::vector<PlacedGlyph> run(glyphs.begin() + first, glyphs.begin() + last);
            const FaceId face = glyphs[first].face;
            QPDFObjectHandle font = d.embedded.FontObject(face);
            WrittenRun written{d.fontNames->NameFor(font), d.embedded.Encode(face, run), {}};
            // Two bytes a glyph.
            for (size_t i = 0; i < run.size(); ++i)
                written.wordBreaks.insert(written.wordBreaks.end(), CountSpaces(run[i].text), 2 * (i + 1));
            runs.push_back(std::move(written));
            first = last;
        }
        d.written += WrittenTextOperators(m, runs, state);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ContentEditor::WriteEncodedText(const Matrix& m, QPDFObjectHandle fontObject, const std::string& bytes,
                                     const TextWriteState& state,
                                     const std::vector<std::size_t>& wordBreaks) {
    Impl& d = *impl_;
    if (!fontObject.isIndirect()) return false;
    try {
        if (bytes.empty()) return true;
        if (!d.fontNames) d.fontNames.emplace(d.owner, d.isPage);
        d.written += WrittenTextOperators(m, {{d.fontNames->NameFor(fontObject), bytes, wordBreaks}}, state);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ContentEditor::NoteWritten(const Matrix& m, std::u16string_view text, double width) {
    impl_->writtenSpans.push_back({m, std::u16string(text), width});
}

bool ContentEditor::Flush() {
    Impl& d = *impl_;
    if (d.removals.empty() && d.written.empty()) return true;
    try {
        d.EnsureRead();
        // Rewriting a content we could not read whole (undecodable, or past our bounds) would lose or
        // unbalance its unread part.
        if (d.bytes.incomplete || !d.content.complete) return false;
        const std::vector<ReplacedLine> replaced = d.ReplacedLines();
        const std::string content = d.FlushedContent(replaced);
        if (d.isPage) {
            // One new stream of the page's own: a content stream shared with another page stays as it is.
            d.owner.replaceKey("/Contents", QPDFObjectHandle::newStream(&d.pdf, content));
        } else {
            // A form changes in place: its dictionary (/BBox, /Matrix, /Resources...) stays.
            d.owner.replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
        if (d.fontNames) d.fontNames->Install();
        if (d.isPage) FollowLinks(d.owner, replaced);
    } catch (const std::exception&) {
        return false;
    }
    d.removals.clear();
    d.written.clear();
    d.writtenSpans.clear();
    d.fontNames.reset();
    d.read = false;
    d.current.reset();
    d.next = 0;
    return true;
}

QPDFObjectHandle ContentEditor::Owner() const {
    return impl_->owner;
}

}  // namespace pdfengine
