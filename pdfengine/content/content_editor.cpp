#include "pdfengine/content/content_editor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <optional>

#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_resources.h"
#include "pdfengine/content/content_splice.h"
#include "pdfengine/content/graphics_state.h"
#include "pdfengine/content/replaced_text.h"
#include "platform/text_encoding.h"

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
    mutable std::map<int32_t, KerningEvidence> kerning;  // by font handle, gathered on first need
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

namespace {

// The commonest word gap of a record (rounded to 1/1000 em, the smaller of equally common ones), 0 without.
double WordGapOf(const TextRecord& record) {
    if (!(record.fontSize > 0) || !std::isfinite(record.fontSize)) return 0;
    std::map<long, int> counts;
    const double halfSpace = record.stack.SpaceWidth / 2.0;
    // Only displacements between two words count: not the one a removal leaves in place of the glyphs,
    // nor a move to another column.
    constexpr double kWidestGap = 2.0;  // em
    bool textBefore = false;
    for (size_t i = 0; i < record.pieceAdvance.size() && i < record.texts.size(); ++i) {
        const double gap = -record.pieceAdvance[i] / record.fontSize;
        if (textBefore && !record.texts[i].empty() && -record.pieceAdvance[i] > halfSpace &&
            std::isfinite(gap) && gap < kWidestGap)
            ++counts[std::lround(gap * 1000.0)];
        textBefore = textBefore || !record.texts[i].empty();
    }
    long best = 0;
    int bestCount = 0;
    for (const auto& [gap, count] : counts) {
        if (count > bestCount) {
            best = gap;
            bestCount = count;
        }
    }
    return best / 1000.0;
}

}  // namespace

namespace {

// The last and the first code point of a piece text; nullopt for an empty one.
std::optional<char32_t> LastCharacter(const std::u16string& text) {
    if (text.empty()) return std::nullopt;
    return DecodeUtf16(text).back().codePoint;
}
std::optional<char32_t> FirstCharacter(const std::u16string& text) {
    if (text.empty()) return std::nullopt;
    return DecodeUtf16(text).front().codePoint;
}

// A displacement smaller than this (em) is no kerning (rounding of the producer's positions).
constexpr double kNoKerning = 0.0015;

// Every sighting of each pair, summed, until the mean is taken.
struct KerningSightings {
    std::map<std::pair<char32_t, char32_t>, std::pair<double, int>> sums;
    bool producerKerns = false;
};

void NoteKern(KerningSightings& sightings, char32_t left, char32_t right, double kern) {
    if (std::fabs(kern) >= kNoKerning) sightings.producerKerns = true;
    auto& [sum, count] = sightings.sums[{left, right}];
    sum += kern;
    ++count;
}

// The kerning a record shows: inside its pieces and between them.
void GatherRecordKerning(const TextRecord& record, KerningSightings& evidence) {
    const double halfSpace = record.stack.SpaceWidth / 2.0;
    std::optional<char32_t> previous;
    for (size_t i = 0; i < record.texts.size() && i < record.pieceAdvance.size(); ++i) {
        const std::vector<Utf16Character> characters = DecodeUtf16(record.texts[i]);
        if (characters.empty()) continue;
        const double advance = record.pieceAdvance[i];
        if (previous && std::fabs(advance) < halfSpace)
            NoteKern(evidence, *previous, characters.front().codePoint, -advance / record.fontSize);
        for (size_t k = 1; k < characters.size(); ++k)
            NoteKern(evidence, characters[k - 1].codePoint, characters[k].codePoint, 0);
        previous = characters.back().codePoint;
    }
}

// The kerning between two records of one font that follow each other on one baseline: where the second
// starts against where the first ended, when that is less than half a space.
void GatherGapKerning(const TextRecord& first, const TextRecord& second, KerningSightings& evidence) {
    const std::optional<char32_t> left =
        first.texts.empty() ? std::nullopt : LastCharacter(first.texts.back());
    const std::optional<char32_t> right =
        second.texts.empty() ? std::nullopt : FirstCharacter(second.texts.front());
    if (!left || !right || second.pieceAdvance.empty() || second.pieceAdvance.front() != 0) return;
    const Matrix a = Concat(first.stack.TextMatrix, first.stack.CTM);
    const Matrix b = Concat(second.stack.TextMatrix, second.stack.CTM);
    const double scale = std::hypot(a.a, a.b);
    if (!(scale > 0) || std::fabs(a.a - b.a) > 1e-6 || std::fabs(a.b - b.b) > 1e-6 ||
        std::fabs(a.c - b.c) > 1e-6 || std::fabs(a.d - b.d) > 1e-6)
        return;
    const double endX = a.x + a.a * first.stack.TextWidth;
    const double endY = a.y + a.b * first.stack.TextWidth;
    // Along the baseline and across it, in page units.
    const double along = ((b.x - endX) * a.a + (b.y - endY) * a.b) / scale;
    const double across = (-(b.x - endX) * a.b + (b.y - endY) * a.a) / scale;
    if (std::fabs(across) > 0.01 * scale * first.fontSize) return;
    const double em = scale * first.fontSize;
    if (std::fabs(along) < scale * first.stack.SpaceWidth / 2.0)
        NoteKern(evidence, *left, *right, along / em);
}

}  // namespace

const ContentEditor::KerningEvidence& ContentEditor::CurrentKerning() const {
    static const KerningEvidence kNone;
    const Impl& d = *impl_;
    if (!d.current) return kNone;
    const int32_t handle = d.content.records[*d.current].stack.FontHandle;
    if (auto found = d.kerning.find(handle); found != d.kerning.end()) return found->second;
    KerningSightings sightings;
    const TextRecord* previous = nullptr;
    for (const TextRecord& record : d.content.records) {
        if (record.stack.FontHandle != handle || !(record.fontSize > 0)) {
            previous = nullptr;
            continue;
        }
        GatherRecordKerning(record, sightings);
        if (previous) GatherGapKerning(*previous, record, sightings);
        previous = &record;
    }
    // The mean of a pair's sightings: producers that round each glyph's position (office suites) scatter
    // a pair's displacement around its kerning.
    KerningEvidence evidence;
    evidence.producerKerns = sightings.producerKerns;
    for (const auto& [pair, sum] : sightings.sums) {
        const double mean = sum.first / sum.second;
        evidence.pairs.emplace(pair, std::fabs(mean) < kNoKerning ? 0.0 : mean);
    }
    return d.kerning.emplace(handle, std::move(evidence)).first->second;
}

double ContentEditor::CurrentWordGap() const {
    const Impl& d = *impl_;
    if (!d.current) return 0;
    const std::vector<TextRecord>& records = d.content.records;
    const TextRecord& current = records[*d.current];
    // A line broken into several records (a font change, a link) still has one word gap.
    constexpr size_t kRecordsLookedBack = 64;
    for (size_t back = 0; back <= std::min(*d.current, kRecordsLookedBack); ++back) {
        const TextRecord& record = records[*d.current - back];
        if (record.stack.FontHandle != current.stack.FontHandle) continue;
        if (const double gap = WordGapOf(record); gap > 0) return gap;
    }
    return 0;
}

bool ContentEditor::ReadWhole(std::string* reason) {
    Impl& d = *impl_;
    std::string why;
    try {
        d.EnsureRead();
        if (d.bytes.incomplete) {
            why = "its data could not be decoded whole (more than " + std::to_string(kMaxContentBytes >> 20) +
                  " MiB, out of memory, or a filter that cannot be decoded)";
        } else if (!d.content.complete) {
            why = "its operators could not be read whole (more than " + std::to_string(kMaxContentOperators) +
                  ", out of memory, or damaged)";
        }
    } catch (const std::bad_alloc&) {
        why = "out of memory while reading it";
    } catch (const std::exception& error) {
        why = error.what();
    }
    if (reason != nullptr) *reason = why;
    return why.empty();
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

bool ContentEditor::CurrentRecordHolds(std::u16string_view text) const {
    const Impl& d = *impl_;
    if (!d.current || text.empty()) return false;
    for (const std::u16string& piece : d.content.records[*d.current].texts) {
        if (piece.find(text) != std::u16string::npos) return true;
    }
    return false;
}

bool ContentEditor::WriteText(const Matrix& m, std::u16string_view text, const TextWriteState& state,
                              bool kern) {
    Impl& d = *impl_;
    if (state.face < 0) return false;
    try {
        const std::vector<PlacedGlyph> glyphs = LayoutText(state.face, text);
        if (glyphs.empty()) return true;
        if (!d.fontNames) d.fontNames.emplace(d.owner, d.isPage);
        const std::vector<double> kerning = kern ? LayoutKerning(glyphs) : std::vector<double>(glyphs.size());
        std::vector<WrittenRun> runs;
        for (size_t first = 0; first < glyphs.size();) {
            size_t last = first;
            while (last < glyphs.size() && glyphs[last].face == glyphs[first].face) ++last;
            const std::vector<PlacedGlyph> run(glyphs.begin() + first, glyphs.begin() + last);
            const FaceId face = glyphs[first].face;
            QPDFObjectHandle font = d.embedded.FontObject(face);
            WrittenRun written{d.fontNames->NameFor(font), d.embedded.Encode(face, run), {}, {}};
            // Two bytes a glyph.
            for (size_t i = 0; i < run.size(); ++i) {
                written.wordBreaks.insert(written.wordBreaks.end(), CountSpaces(run[i].text), 2 * (i + 1));
                if (kern && kerning[first + i] != 0)
                    written.adjustments.push_back({2 * (i + 1), kerning[first + i]});
            }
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
                                     const TextWriteState& state, const std::vector<std::size_t>& wordBreaks,
                                     const std::vector<GlyphAdjustment>& adjustments) {
    Impl& d = *impl_;
    if (!fontObject.isIndirect()) return false;
    try {
        if (bytes.empty()) return true;
        if (!d.fontNames) d.fontNames.emplace(d.owner, d.isPage);
        d.written += WrittenTextOperators(
            m, {{d.fontNames->NameFor(fontObject), bytes, wordBreaks, adjustments}}, state);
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
    d.kerning.clear();
    d.read = false;
    d.current.reset();
    d.next = 0;
    return true;
}

QPDFObjectHandle ContentEditor::Owner() const {
    return impl_->owner;
}

}  // namespace pdfengine
