#include "pdfengine/content/content_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <unordered_map>

#include "pdfengine/content/content_cache.h"
#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_kerning.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_resources.h"
#include "pdfengine/content/content_splice.h"
#include "pdfengine/content/content_storage.h"
#include "pdfengine/content/delivered_pieces.h"
#include "pdfengine/content/graphics_state.h"
#include "pdfengine/content/replaced_text.h"
#include "pdfengine/limits.h"
#include "platform/text_encoding.h"

namespace pdfengine {

struct ContentEditor::Impl {
    Impl(QPDF& pdf, QPDFObjectHandle owner, bool isPage, FontProvider& fonts, EmbeddedFonts& embedded,
         ContentCache* cache, ContentStorage* storage)
        : pdf(pdf),
          owner(owner),
          isPage(isPage),
          fonts(fonts),
          embedded(embedded),
          cache(owner.isIndirect() ? cache : nullptr),
          storage(storage) {}

    const InterpretedContent& Content() const { return read->content; }

    ContentBytes ReadBytes() const { return isPage ? ReadPageContent(owner) : ReadFormContent(owner); }

    // Reads the content once: what an earlier editor of the same page or template read stays valid until a
    // flush changes the content.
    void EnsureRead() {
        if (read) return;
        if (cache) {
            version = cache->Version(owner.getObjGen());
            read = cache->Find(owner.getObjGen());
        }
        if (read) return;
        auto fresh = std::make_shared<ReadContent>();
        fresh->bytes = ReadBytes();
        fresh->content = InterpretContent(fresh->bytes.data, ContentResources(owner, isPage), fonts);
        read = fresh;
        if (cache) cache->Store(owner.getObjGen(), read);
    }

    std::vector<ReplacedLine> ReplacedLines() const {
        // A line needs written text on it; and with the content's rules known, the removed text is read
        // again only when a rule or a link lies where one of its lines could be.
        if (writtenSpans.empty() || removals.empty()) return {};
        if (Content().rulesKnown) {
            std::vector<Baseline> baselines;
            for (const auto& [index, cut] : removals) {
                if (const std::optional<Baseline> at = BaselineOf(Content().records[index].stack))
                    baselines.push_back(*at);
            }
            if (!AnythingToFollow(baselines, Content().rules, isPage ? owner : QPDFObjectHandle())) return {};
        }
        std::vector<RemovedText> removed;
        for (const auto& [index, cut] : removals)
            removed.push_back(RemovedTextOf(read->bytes.data, Content(), Content().records[index], cut));
        return FindReplacedLines(removed, writtenSpans);
    }

    // The content with removals and written text: the original operators wrapped in q ... Q (removed ones
    // spliced out, the text written in their place right after their kept part, rules under replaced text
    // following it), then the written text that cannot stand there. Notes where each change
    // landed for ReadAfterFlush.
    std::string FlushedContent(const std::vector<ReplacedLine>& replaced) {
        const std::string& original = read->bytes.data;
        const InterpretedContent& content = Content();
        std::vector<Splice> ruleSplices =
            content.rulesKnown ? FollowRules(content.rules, replaced) : FollowRules(original, replaced);
        // Each splice with what ReadAfterFlush needs to know of it, in one order.
        std::vector<std::pair<Change, Splice>> edits;
        for (Splice& splice : ruleSplices)
            edits.push_back(
                {{splice.start, splice.end, splice.bytes.size(), 0, kNoRecord}, std::move(splice)});
        std::map<size_t, const std::string*> inPlace;
        std::string after;  // blocks that cannot stand in their record's place
        // Text clipping collects the glyphs of a whole text object: it must not be ended early.
        const bool clips = std::any_of(content.records.begin(), content.records.end(),
                                       [](const TextRecord& record) { return record.stack.DrawMode >= 4; });
        for (const WrittenBlock& block : blocks) {
            if (clips) {
                after += block.operators;
            } else {
                inPlace[block.anchor] = &block.operators;
            }
        }
        for (const auto& [index, cut] : removals) {
            const TextRecord& record = content.records[index];
            std::optional<Replacement> with;
            if (const auto block = inPlace.find(index); block != inPlace.end()) {
                with = RemovalReplacementWith(original, content, record, cut, *block->second);
                if (!with) after += *block->second;
            }
            Replacement replacement =
                with ? std::move(*with) : RemovalReplacement(original, content, record, cut);
            edits.push_back(
                {{record.start, record.end, replacement.bytes.size(), replacement.showStart, index},
                 {record.start, record.end, std::move(replacement.bytes)}});
        }
        // A Q with nothing to restore is ignored by viewers; inside our q ... Q it would end our
        // wrapping early, so it goes.
        for (const auto& [start, end] : content.unmatchedRestores)
            edits.push_back({{start, end, 0, 0, kNoRecord}, {start, end, {}}});
        std::stable_sort(edits.begin(), edits.end(),
                         [](const auto& x, const auto& y) { return x.first.start < y.first.start; });
        changes.clear();
        std::vector<Splice> splices;
        for (auto& [change, splice] : edits) {
            changes.push_back(change);
            splices.push_back(std::move(splice));
        }
        std::string end = "\n";
        if (content.endsInTextObject) end += "ET\n";
        for (int i = 0; i < content.openSaves; ++i) end += "Q ";
        end += "Q\n";
        // Built once, at its size: the unchanged spans of the original are copied straight into it.
        std::string out = "q\n";
        std::vector<size_t> placed;
        AppendSpliced(out, original, content.lastOperatorEnd, splices, &placed,
                      end.size() + after.size() + written.size());
        for (size_t i = 0; i < changes.size(); ++i) changes[i].placedAt = placed[i];
        out += end;
        writtenAt = out.size();
        out += after;
        out += written;
        return out;
    }

    // What the flushed content reads as, without reading it all again: the records of untouched operators
    // stay (moved to their new place), the replacements of removed ones and the written text are read in
    // the state they stand in. False when that cannot be told this way (the content saves too many states
    // at once to be sure of the wrapping's effect).
    bool ReadAfterFlush(const std::string& flushed, InterpretedContent& now) const {
        const InterpretedContent& old = Content();
        if (old.deepestSave + 1 >= kMaxSavedStates) return false;
        now.fontNames = old.fontNames;
        now.fonts = old.fonts;
        now.matrices = old.matrices;
        now.templates = old.templates;
        now.deepestSave = old.deepestSave + 1;
        const QPDFObjectHandle resources = ContentResources(owner, isPage);

        // The new operators first, on their own: their records, pieces and characters go into the room kept
        // on the thread (numbered from 0), so that the lists of the whole content are then made once, at
        // their size, the old ones copied in a single pass.
        InterpretedContent fresh;
        TakeGrowthRoom(fresh);
        std::swap(fresh.records, now.records);
        std::swap(fresh.pieces, now.pieces);
        std::swap(fresh.texts, now.texts);
        std::vector<std::pair<size_t, size_t>> replacedBy;  // per change: its records among the new ones
        replacedBy.reserve(changes.size());
        size_t replacedRecords = 0;
        for (const Change& c : changes) {
            const size_t first = now.records.size();
            if (c.record != kNoRecord) {
                if (c.placedAt == std::string::npos) return false;  // cannot happen: records do not overlap
                InterpretMore(flushed, c.placedAt + c.showStart, c.placedAt + c.length, resources, fonts, now,
                              &old.records[c.record], &old);
                ++replacedRecords;
            }
            replacedBy.emplace_back(first, now.records.size());
        }
        const size_t writtenFirst = now.records.size();
        if (writtenAt < flushed.size()) {
            const ParseSummary summary =
                InterpretMore(flushed, writtenAt, flushed.size(), resources, fonts, now);
            if (!summary.complete) return false;
            now.lastOperatorEnd = summary.lastOperatorEnd;
        }
        if (now.lastOperatorEnd == 0) now.lastOperatorEnd = writtenAt - 1;  // the last Q of the wrapping
        std::swap(fresh.records, now.records);
        std::swap(fresh.pieces, now.pieces);
        std::swap(fresh.texts, now.texts);
        // Read whole, the content would stop at the bound.
        const size_t recordCount = old.records.size() - replacedRecords + fresh.records.size();
        if (recordCount > kMaxTextRecords) {
            ReleaseSpareCapacity(fresh);
            return false;
        }

        // The pieces and characters of the kept records stay where they are (those of removed records are
        // left behind unused); the new ones follow them.
        const auto pieceShift = static_cast<uint32_t>(old.pieces.size());
        const auto textShift = static_cast<uint32_t>(old.texts.size());
        now.pieces.reserve(old.pieces.size() + fresh.pieces.size());
        now.pieces.assign(old.pieces.begin(), old.pieces.end());
        for (RecordPiece piece : fresh.pieces) {
            piece.textStart += textShift;
            now.pieces.push_back(piece);
        }
        now.texts.reserve(old.texts.size() + fresh.texts.size());
        now.texts.assign(old.texts);
        now.texts.append(fresh.texts);
        now.records.reserve(recordCount);
        auto addFresh = [&](size_t first, size_t last) {
            for (size_t k = first; k < last; ++k) {
                now.records.push_back(fresh.records[k]);
                now.records.back().firstPiece += pieceShift;
            }
        };

        size_t change = 0;
        long long shift = kWrapperBytes;  // where the bytes of the original now are, relative to before
        for (size_t i = 0; i < old.records.size(); ++i) {
            const TextRecord& record = old.records[i];
            for (; change < changes.size() && changes[change].end <= record.start; ++change) {
                const Change& c = changes[change];
                if (c.placedAt != std::string::npos)
                    shift += static_cast<long long>(c.length + 2) - static_cast<long long>(c.end - c.start);
            }
            if (change < changes.size() && changes[change].record == i) {
                addFresh(replacedBy[change].first, replacedBy[change].second);
                continue;
            }
            TextRecord& moved = now.records.emplace_back(record);
            moved.start = static_cast<size_t>(static_cast<long long>(record.start) + shift);
            moved.end = static_cast<size_t>(static_cast<long long>(record.end) + shift);
        }
        addFresh(writtenFirst, fresh.records.size());
        MoveRules(old, now);
        now.matrices.shrink_to_fit();
        // The room goes back to the thread, emptied.
        fresh.records.clear();
        fresh.pieces.clear();
        fresh.texts.clear();
        ReleaseSpareCapacity(fresh);
        return true;
    }

    // Text written piece by piece (the kept parts of a record around a replacement) goes into one text
    // object, one show per font, with the displacement between the pieces as TJ numbers: it reads back as
    // one record, so a later search crosses its kerning as it crosses the producer's.
    void Queue(const Matrix& m, std::vector<WrittenRun> runs, const TextWriteState& state) {
        const std::optional<size_t> anchor = AnchorOfNextWrite();
        LeftToDrawer left = LeftFor(state, anchor);
        if (open && open->end && open->anchor == anchor && SameTextObjectState(open->state, state) &&
            open->left.parameters == left.parameters) {
            if (const std::optional<double> advance = AdvanceAlong(*open->end, m, state.fontSize)) {
                ContinueRuns(open->runs, std::move(runs), *advance);
                open->last = m;
                open->end.reset();
                return;
            }
        }
        CloseOpen();
        open = OpenText{m, state, std::move(runs), m, std::nullopt, anchor, std::move(left)};
    }

    // What text written with state leaves to whoever draws this content: nothing on a page, whose content
    // starts in the default state. In a form, the parameters that neither the record last read (whose
    // state the text takes) nor the record it is written after (whose state it finds) had set, where
    // state asks for that record's value: the drawer's value, as the replaced text had it.
    LeftToDrawer LeftFor(const TextWriteState& state, std::optional<size_t> anchor) const {
        LeftToDrawer left;
        if (isPage || !current) return left;
        const TextRecord& record = Content().records[*current];
        const TPDFStack& s = record.stack;
        uint8_t bits = record.inherited;
        if (anchor) bits &= Content().records[*anchor].inherited;
        auto unless = [&](bool same, uint8_t parameter) {
            if (!same) bits = static_cast<uint8_t>(bits & ~parameter);
        };
        unless(state.spacing.charSpacing == record.charSpacing, kInheritsCharSpacing);
        unless(state.spacing.wordSpacing == record.wordSpacing, kInheritsWordSpacing);
        unless(state.drawMode == s.DrawMode, kInheritsRenderMode);
        unless(state.fillSpace == s.FillColorSpace && state.fillColor == s.FillColor, kInheritsFill);
        unless(state.strokeSpace == s.StrokeColorSpace && state.strokeColor == s.StrokeColor,
               kInheritsStroke);
        left.parameters = bits;
        if (bits & kInheritsHorizontalScale) left.lineStart = Concat(Content().LineMatrixOf(record), s.CTM);
        return left;
    }

    void CloseOpen() {
        if (!open) return;
        const std::string operators = WrittenTextOperators(open->m, open->runs, open->state, open->left);
        auto block = std::find_if(blocks.rbegin(), blocks.rend(), [&](const WrittenBlock& b) {
            return open->anchor && b.anchor == *open->anchor;
        });
        if (block != blocks.rend()) {
            block->operators += operators;
        } else {
            written += operators;
        }
        open.reset();
    }

    // The block the next write belongs to, opened or extended for it.
    std::optional<size_t> AnchorOfNextWrite() {
        if (!current || !removals.contains(*current)) return std::nullopt;
        if (!blocks.empty()) {
            WrittenBlock& block = blocks.back();
            if (*current < block.last) return std::nullopt;  // read again from an earlier record
            bool chained = true;
            for (size_t i = block.last + 1; i <= *current && chained; ++i) chained = removals.contains(i);
            if (chained) {
                block.last = *current;
                return block.anchor;
            }
        }
        blocks.push_back({*current, *current, {}});
        return *current;
    }

    // How far m lies from end along end's baseline, for a font size of 1: when m is end moved along its
    // own x axis by no more than a producer moves between two pieces of one line.
    static std::optional<double> AdvanceAlong(const Matrix& end, const Matrix& m, double fontSize) {
        constexpr double kSame = 1e-9;
        const double det = end.a * end.d - end.b * end.c;
        if (!std::isfinite(fontSize) || fontSize <= 0 || !std::isfinite(det) || det == 0 ||
            std::fabs(m.a - end.a) > kSame || std::fabs(m.b - end.b) > kSame ||
            std::fabs(m.c - end.c) > kSame || std::fabs(m.d - end.d) > kSame)
            return std::nullopt;
        const double dx = m.x - end.x, dy = m.y - end.y;
        const double along = (end.d * dx - end.c * dy) / det;  // text-space units of m
        const double across = (end.a * dy - end.b * dx) / det;
        constexpr double kFurthestBack = 1.0, kFurthestOn = 2.0;  // em
        if (!std::isfinite(along) || std::fabs(across) > 1e-6 * fontSize ||
            along < -kFurthestBack * fontSize || along > kFurthestOn * fontSize)
            return std::nullopt;
        return along / fontSize;
    }

    // The rules of the flushed content: those of the original moved with the bytes around them, unless a
    // change met one (an underline that followed a replaced word), which leaves them to be found again.
    // The written text draws none.
    void MoveRules(const InterpretedContent& old, InterpretedContent& now) const {
        now.rulesKnown = false;
        if (!old.rulesKnown) return;
        auto moved = [&](size_t offset) -> std::optional<size_t> {
            long long shift = kWrapperBytes;
            for (const Change& c : changes) {
                if (c.end <= offset) {
                    if (c.placedAt != std::string::npos)
                        shift +=
                            static_cast<long long>(c.length + 2) - static_cast<long long>(c.end - c.start);
                } else if (c.start <= offset) {
                    return std::nullopt;  // the operand itself changed
                } else {
                    break;
                }
            }
            return static_cast<size_t>(static_cast<long long>(offset) + shift);
        };
        for (Rule rule : old.rules) {
            const std::optional<size_t> first = moved(rule.firstOffset), second = moved(rule.secondOffset);
            if (!first || !second) {
                now.rules.clear();
                return;
            }
            rule.firstOffset = *first;
            rule.secondOffset = *second;
            now.rules.push_back(rule);
        }
        now.rulesKnown = true;
    }

    // "q\n" before the original bytes.
    static constexpr size_t kWrapperBytes = 2;
    static constexpr size_t kNoRecord = static_cast<size_t>(-1);

    // One splice of the last flush: the original range, and where its bytes went.
    struct Change {
        size_t start = 0;
        size_t end = 0;
        size_t length = 0;     // of the new bytes
        size_t showStart = 0;  // of the operators showing the kept strings, in the new bytes
        size_t record = kNoRecord;
        size_t placedAt = std::string::npos;
    };

    QPDF& pdf;
    QPDFObjectHandle owner;
    bool isPage;
    FontProvider& fonts;
    EmbeddedFonts& embedded;
    ContentCache* cache;      // null: what is read stays with this editor
    ContentStorage* storage;  // null: a flush stores and compresses for itself

    std::shared_ptr<const ReadContent> read;
    std::uint64_t version = 0;       // of the content in the cache when it was read
    size_t next = 0;                 // index of the record the next read delivers
    std::optional<size_t> current;   // the record last delivered
    DeliveredPieces delivered;       // the pieces of the records delivered
    std::map<size_t, int> removals;  // record index -> first removed piece
    std::string written;             // operators of the written text that goes after the content
    // The text object written last, kept open while the next write continues it on its baseline.
    struct OpenText {
        Matrix m{};  // where it starts
        TextWriteState state;
        std::vector<WrittenRun> runs;
        Matrix last{};                 // where its last write started
        std::optional<Matrix> end;     // where its last write ended, once noted
        std::optional<size_t> anchor;  // of its block; none: after the content
        LeftToDrawer left;
    };
    std::optional<OpenText> open;
    // Text written while a removed record was the one last read goes right after that record's kept part
    // (a block), so that it reads back in the line's order: a later search of the line runs on into it.
    // A block holds what was written while the records read since its first one were all removed (the
    // rest of a line, rewritten in one chain). Text written otherwise goes after the content.
    struct WrittenBlock {
        size_t anchor = 0;  // the record it follows
        size_t last = 0;    // the last record read while it was written
        std::string operators;
    };
    std::vector<WrittenBlock> blocks;
    std::vector<WrittenSpan> writtenSpans;
    std::optional<ContentFontNames> fontNames;
    mutable std::optional<std::pair<size_t, KerningTally>> lineKerning;  // of the line of a record
    std::vector<Change> changes;
    size_t writtenAt = 0;
};

ContentEditor::ContentEditor(QPDF& pdf, QPDFObjectHandle owner, bool isPage, FontProvider& fonts,
                             EmbeddedFonts& embedded, ContentCache* cache, ContentStorage* storage)
    : impl_(std::make_unique<Impl>(pdf, owner, isPage, fonts, embedded, cache, storage)) {}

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
    if (!d.read || d.next >= d.Content().records.size()) {
        if (d.next == 0) stack.TextPresent = 0;
        d.current.reset();
        return false;
    }
    stack = d.Content().records[d.next].stack;
    stack.Pieces = d.delivered.Of(d.read, d.next);
    stack.CutAtPiece = 0;
    d.current = d.next++;
    return true;
}

TextSpacing ContentEditor::CurrentSpacing() const {
    const Impl& d = *impl_;
    if (!d.current) return {};
    const TextRecord& record = d.Content().records[*d.current];
    // A spacing no viewer could lay out (infinite, not a number) would make measuring and drawing disagree.
    auto finite = [](double value) { return std::isfinite(value) ? value : 0.0; };
    return {finite(record.charSpacing), finite(record.wordSpacing)};
}

namespace {

// The commonest word gap of a record (rounded to 1/1000 em, the smaller of equally common ones), 0 without.
double WordGapOf(const InterpretedContent& content, const TextRecord& record) {
    const double fontSize = record.stack.FontSize;
    if (!(fontSize > 0) || !std::isfinite(fontSize)) return 0;
    std::map<long, int> counts;
    const double halfSpace = record.stack.SpaceWidth / 2.0;
    // Only displacements between two words count: not the one a removal leaves in place of the glyphs,
    // nor a move to another column.
    constexpr double kWidestGap = 2.0;  // em
    bool textBefore = false;
    for (size_t i = 0; i < static_cast<size_t>(record.stack.PieceCount); ++i) {
        const double advance = content.Piece(record, i).advance;
        const bool hasText = content.Piece(record, i).textLength > 0;
        const double gap = -advance / fontSize;
        if (textBefore && hasText && -advance > halfSpace && std::isfinite(gap) && gap < kWidestGap)
            ++counts[std::lround(gap * 1000.0)];
        textBefore = textBefore || hasText;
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

bool ContentEditor::CurrentFontKerned() const {
    const Impl& d = *impl_;
    if (!d.current) return false;
    const int32_t handle = d.Content().records[*d.current].stack.FontHandle;
    KerningTally& tally = d.read->kerning[handle];
    if (!tally.producerKerns) tally.producerKerns = ProducerKerns(d.Content(), handle);
    return *tally.producerKerns;
}

std::vector<std::optional<double>> ContentEditor::CurrentPairKerning(std::u16string_view text) const {
    const Impl& d = *impl_;
    if (!d.current) return {};
    const InterpretedContent& content = d.Content();
    const TextRecord& current = content.records[*d.current];
    const std::vector<Utf16Character> characters = DecodeUtf16(text);
    std::vector<uint64_t> keys;
    keys.reserve(characters.size());
    for (size_t i = 0; i + 1 < characters.size(); ++i)
        keys.push_back(PairKey(characters[i].codePoint, characters[i + 1].codePoint));
    if (!d.lineKerning || d.lineKerning->first != *d.current)
        d.lineKerning.emplace(*d.current, KerningTally{});
    KerningTally& onLine = d.lineKerning->second;
    KerningTally& onContent = d.read->kerning[current.stack.FontHandle];
    CountPairs(content, current, keys, onLine, onContent);
    std::vector<std::optional<double>> kerning;
    kerning.reserve(keys.size());
    for (const uint64_t key : keys) {
        const std::optional<double> kern = onLine.pairs.at(key).Mean();
        kerning.push_back(kern ? kern : onContent.pairs.at(key).Mean());
    }
    return kerning;
}

ContentEditor::DeferredWordGap ContentEditor::CurrentWordGap() const {
    const Impl& d = *impl_;
    DeferredWordGap gap;
    if (!d.current) return gap;
    gap.read_ = d.read;
    gap.record_ = *d.current;
    return gap;
}

double ContentEditor::DeferredWordGap::Value() const {
    if (!read_) return 0;
    const std::vector<TextRecord>& records = read_->content.records;
    const TextRecord& current = records[record_];
    // A line broken into several records (a font change, a link) still has one word gap.
    constexpr size_t kRecordsLookedBack = 64;
    for (size_t back = 0; back <= std::min(record_, kRecordsLookedBack); ++back) {
        const TextRecord& record = records[record_ - back];
        if (record.stack.FontHandle != current.stack.FontHandle) continue;
        if (const double gap = WordGapOf(read_->content, record); gap > 0) return gap;
    }
    return 0;
}

bool ContentEditor::ReadWhole(std::string* reason) {
    Impl& d = *impl_;
    std::string why;
    try {
        d.EnsureRead();
        if (d.read->bytes.incomplete) {
            why = "its data could not be decoded whole (more than " + std::to_string(kMaxContentBytes >> 20) +
                  " MiB, out of memory, or a filter that cannot be decoded)";
        } else if (!d.Content().complete) {
            why = "its operators could not be read whole (more than " + std::to_string(kMaxContentOperators) +
                  " operators, " + std::to_string(kMaxTextRecords) + " text operators or " +
                  std::to_string(kMaxShownBytes >> 20) + " MiB of shown text, out of memory, or damaged)";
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
    static const std::vector<QPDFObjectHandle> none;
    return impl_->read ? impl_->Content().templates : none;
}

bool ContentEditor::RemoveCurrent(int32_t cutAtPiece) {
    Impl& d = *impl_;
    if (!d.current) return false;
    const TextRecord& record = d.Content().records[*d.current];
    const int cut = std::max(cutAtPiece, 0);
    if (cut >= record.stack.PieceCount) return true;  // nothing from there on
    auto [entry, added] = d.removals.emplace(*d.current, cut);
    if (!added) entry->second = std::min(entry->second, cut);
    return true;
}

std::vector<double> ContentEditor::CurrentRecordKerningOf(std::u16string_view text) const {
    constexpr char16_t kReplacementCharacter16 = 0xFFFD;
    const Impl& d = *impl_;
    if (!d.current || text.empty()) return {};
    const InterpretedContent& content = d.Content();
    const TextRecord& record = content.records[*d.current];
    if (!(record.stack.FontSize > 0)) return {};
    // The record's characters as DecodeUtf16 reads them (an unpaired surrogate is U+FFFD), first on their
    // own: most records do not show text.
    auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::u16string characters;
    for (size_t i = 0; i < static_cast<size_t>(record.stack.PieceCount); ++i) {
        const std::u16string_view piece = content.PieceText(record, i);
        for (size_t k = 0; k < piece.size(); ++k) {
            if (isHigh(piece[k]) && k + 1 < piece.size() && isLow(piece[k + 1])) {
                characters.append(piece.substr(k++, 2));
            } else {
                characters += isHigh(piece[k]) || isLow(piece[k]) ? kReplacementCharacter16 : piece[k];
            }
        }
    }
    const size_t at = characters.find(text);
    if (at == std::u16string::npos) return {};
    // Each with the displacement that follows it (em): 0 inside a piece, the next piece's advance at a
    // piece's end.
    std::vector<double> after;
    for (size_t i = 0; i < static_cast<size_t>(record.stack.PieceCount); ++i) {
        const std::u16string_view piece = content.PieceText(record, i);
        if (piece.empty()) continue;
        if (!after.empty()) after.back() -= content.Piece(record, i).advance / record.stack.FontSize;
        for (const Utf16Character& c : DecodeUtf16(piece)) {
            if (c.codePoint > 0xFFFF) after.push_back(0);  // one entry a code unit, read at the last one
            after.push_back(0);
        }
    }
    std::vector<double> kerning;
    for (const Utf16Character& c : DecodeUtf16(text)) kerning.push_back(after[at + c.offset + c.length - 1]);
    if (!kerning.empty()) kerning.back() = 0;
    return kerning;
}

bool ContentEditor::CurrentRecordHolds(std::u16string_view text) const {
    const Impl& d = *impl_;
    if (!d.current || text.empty()) return false;
    const InterpretedContent& content = d.Content();
    const TextRecord& record = content.records[*d.current];
    for (size_t i = 0; i < static_cast<size_t>(record.stack.PieceCount); ++i) {
        if (content.PieceText(record, i).find(text) != std::u16string_view::npos) return true;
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
            WrittenRun written{d.fontNames->NameFor(font), d.embedded.Encode(face, run), {}, {}, {}};
            // Two bytes a glyph.
            for (size_t i = 0; i < run.size(); ++i) {
                written.wordBreaks.insert(written.wordBreaks.end(), CountSpaces(run[i].text), 2 * (i + 1));
                if (kern && kerning[first + i] != 0)
                    written.adjustments.push_back({2 * (i + 1), kerning[first + i]});
            }
            runs.push_back(std::move(written));
            first = last;
        }
        d.Queue(m, std::move(runs), state);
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
        d.Queue(m, {{d.fontNames->NameFor(fontObject), bytes, wordBreaks, adjustments, {}}}, state);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ContentEditor::NoteWritten(const Matrix& m, std::u16string_view text, double width) {
    Impl& d = *impl_;
    d.writtenSpans.push_back({m, std::u16string(text), width});
    if (d.open && !d.open->end && std::isfinite(width) && std::memcmp(&d.open->last, &m, sizeof m) == 0)
        d.open->end = Concat(Translation(width, 0), m);
}

bool ContentEditor::Flush() {
    Impl& d = *impl_;
    d.CloseOpen();
    if (d.removals.empty() && d.written.empty() && d.blocks.empty()) return true;
    std::shared_ptr<const ReadContent> after;
    try {
        d.EnsureRead();
        // Rewriting a content we could not read whole (undecodable, or past our bounds) would lose or
        // unbalance its unread part.
        if (d.read->bytes.incomplete || !d.Content().complete) return false;
        // Only a template open inside itself, and changed there, changes under an open content: what was
        // read of it no longer describes it.
        if (d.cache && d.cache->Version(d.owner.getObjGen()) != d.version) return false;
        const std::vector<ReplacedLine> replaced = d.ReplacedLines();
        // What the content reads as now, its bytes first: the storage keeps the same bytes (not a copy) for
        // the stream until it compresses them.
        auto stored = std::make_shared<ReadContent>();
        stored->bytes.data = d.FlushedContent(replaced);
        if (d.storage) {
            d.storage->Store(d.owner, d.isPage, {stored, &stored->bytes.data});
        } else {
            ContentStorage storage(d.pdf);
            storage.Store(d.owner, d.isPage, {stored, &stored->bytes.data});
            storage.Finish();
        }
        if (d.cache) {
            d.cache->NoteChange(d.owner.getObjGen());
            d.version = d.cache->Version(d.owner.getObjGen());
        }
        if (d.fontNames) d.fontNames->Install();
        if (d.isPage) FollowLinks(d.owner, replaced);
        try {
            InterpretedContent now;
            if (d.ReadAfterFlush(stored->bytes.data, now)) {
                stored->content = std::move(now);
                after = std::move(stored);
            }
        } catch (const std::exception&) {
            after.reset();  // read again when next asked for
        }
    } catch (const std::exception&) {
        return false;
    }
    if (d.cache) {
        if (after) {
            d.cache->Store(d.owner.getObjGen(), after);
        } else {
            d.cache->Forget(d.owner.getObjGen());
        }
    }
    d.read = after;
    d.removals.clear();
    d.written.clear();
    d.blocks.clear();
    d.writtenSpans.clear();
    d.fontNames.reset();
    d.lineKerning.reset();
    d.current.reset();
    d.next = 0;
    return true;
}

QPDFObjectHandle ContentEditor::Owner() const {
    return impl_->owner;
}

}  // namespace pdfengine
