#include "pdfengine/content/content_kerning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdfengine/content/graphics_state.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

// A displacement smaller than this (em) is arithmetic, not placement: a producer whose every sighting is
// below it does not kern (nor round its positions), and new text is not kerned either.
constexpr double kNoKerning = 1e-5;

bool IsSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}
bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
char32_t FromSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// The character at unit (unit moves past it), as DecodeUtf16 reads it: an unpaired surrogate is U+FFFD.
char32_t NextCharacter(const char16_t*& unit, const char16_t* end) {
    const char16_t first = *unit++;
    if (IsHighSurrogate(first) && unit != end && IsLowSurrogate(*unit)) return FromSurrogates(first, *unit++);
    return IsSurrogate(first) ? kReplacementCharacter : first;
}
char32_t FirstCharacter(std::u16string_view text) {
    const char16_t* unit = text.data();
    return NextCharacter(unit, text.data() + text.size());
}
// The last character of a text that is not empty, as DecodeUtf16 reads it: a surrogate pair is always
// read as one, wherever the text before it starts.
char32_t LastCharacter(std::u16string_view text) {
    const size_t last = text.size() - 1;
    if (IsLowSurrogate(text[last]) && last > 0 && IsHighSurrogate(text[last - 1]))
        return FromSurrogates(text[last - 1], text[last]);
    return IsSurrogate(text[last]) ? kReplacementCharacter : text[last];
}

// Whether a displacement of `em` after character `left` is the stretch of a justified line's word space:
// after a space glyph any moderate displacement is (wider than half a space included).
bool AfterWordSpace(char32_t left, double em) {
    constexpr double kWidestStretch = 2.0;  // em
    return left == U' ' && std::isfinite(em) && std::fabs(em) < kWidestStretch;
}

// Whether a piece after one that ends in a space (or not) shows a sighting between the two: its advance
// less than half a space, or the stretch of a space.
bool SightedBetweenPieces(const TextRecord& record, double advance, bool afterSpace) {
    return std::fabs(advance) < record.stack.SpaceWidth / 2.0 ||
           AfterWordSpace(afterSpace ? U' ' : 0, -advance / record.stack.FontSize);
}

bool OfFont(const TextRecord& record, int32_t handle) {
    return record.stack.FontHandle == handle && record.stack.FontSize > 0;
}

// The baseline of a record: records on it have the same linear part and origins on one line along it.
class Baseline {
  public:
    explicit Baseline(const TextRecord& record)
        : m_(Concat(record.stack.TextMatrix, record.stack.CTM)),
          scale_(std::hypot(m_.a, m_.b)),
          fontSize_(record.stack.FontSize) {}

    bool Holds(const TextRecord& record) const {
        const Matrix n = Concat(record.stack.TextMatrix, record.stack.CTM);
        if (!(scale_ > 0) || std::fabs(m_.a - n.a) > 1e-6 || std::fabs(m_.b - n.b) > 1e-6 ||
            std::fabs(m_.c - n.c) > 1e-6 || std::fabs(m_.d - n.d) > 1e-6)
            return false;
        const double across = (-(n.x - m_.x) * m_.b + (n.y - m_.y) * m_.a) / scale_;
        return std::fabs(across) <= 0.01 * scale_ * fontSize_;
    }

  private:
    Matrix m_;
    double scale_;
    double fontSize_;
};

struct Sighting {
    char32_t left = 0;
    char32_t right = 0;
    double kern = 0;
};

// The sighting between two records of one font that follow each other on one baseline: where the second
// starts against where the first ended, when that is less than half a space (or the stretch of a space).
std::optional<Sighting> GapSighting(const InterpretedContent& content, const TextRecord& first,
                                    const TextRecord& second) {
    const size_t firstPieces = static_cast<size_t>(first.stack.PieceCount);
    if (firstPieces == 0 || second.stack.PieceCount == 0) return std::nullopt;
    const std::u16string_view leftText = content.PieceText(first, firstPieces - 1);
    const std::u16string_view rightText = content.PieceText(second, 0);
    if (leftText.empty() || rightText.empty() || content.Piece(second, 0).advance != 0) return std::nullopt;
    const Matrix a = Concat(first.stack.TextMatrix, first.stack.CTM);
    const Matrix b = Concat(second.stack.TextMatrix, second.stack.CTM);
    const double scale = std::hypot(a.a, a.b);
    if (!(scale > 0) || std::fabs(a.a - b.a) > 1e-6 || std::fabs(a.b - b.b) > 1e-6 ||
        std::fabs(a.c - b.c) > 1e-6 || std::fabs(a.d - b.d) > 1e-6)
        return std::nullopt;
    const double endX = a.x + a.a * first.stack.TextWidth;
    const double endY = a.y + a.b * first.stack.TextWidth;
    // Along the baseline and across it, in page units.
    const double along = ((b.x - endX) * a.a + (b.y - endY) * a.b) / scale;
    const double across = (-(b.x - endX) * a.b + (b.y - endY) * a.a) / scale;
    if (std::fabs(across) > 0.01 * scale * first.stack.FontSize) return std::nullopt;
    const double em = scale * first.stack.FontSize;
    const char32_t left = LastCharacter(leftText);
    if (!(std::fabs(along) < scale * first.stack.SpaceWidth / 2.0) && !AfterWordSpace(left, along / em))
        return std::nullopt;
    return Sighting{left, FirstCharacter(rightText), along / em};
}

// Counts the sightings of a group of pairs. Their characters get small indexes (1 to kMostCharacters; 0:
// none of them), those below U+0800 (the alphabets of most text) in a table, and a pair's sightings are
// found by the indexes of its two characters.
class PairCounter {
  public:
    static constexpr size_t kMostCharacters = 255;

    // Takes the pairs of wanted from `from` on, as many as their characters fit the indexes; returns where
    // it stopped.
    size_t Take(std::span<const uint64_t> wanted, size_t from) {
        ClearCharacters();
        keys_.clear();
        keys_.reserve(wanted.size() - from);
        characters_.reserve(std::min(2 * (wanted.size() - from), kMostCharacters));
        size_t next = from;
        for (; next < wanted.size(); ++next) {
            const auto left = static_cast<char32_t>(wanted[next] >> 32);
            const auto right = static_cast<char32_t>(wanted[next]);
            const size_t added = (IndexOf(left) == 0) + (left != right && IndexOf(right) == 0);
            if (next > from && characters_.size() + added > kMostCharacters) break;
            AddCharacter(left);
            AddCharacter(right);
            keys_.push_back(wanted[next]);
        }
        shift_ = 0;
        while ((size_t{1} << shift_) < characters_.size() + 1) ++shift_;
        slots_.assign(size_t{1} << (2 * shift_), 0);
        sightings_.assign(keys_.size() + 1, {});
        inside_.assign(keys_.size() + 1, 0);
        for (size_t k = 0; k < keys_.size(); ++k) {
            const uint8_t left = IndexOf(static_cast<char32_t>(keys_[k] >> 32));
            const uint8_t right = IndexOf(static_cast<char32_t>(keys_[k]));
            slots_[size_t{left} << shift_ | right] = static_cast<uint32_t>(k + 1);
        }
        return next;
    }

    // Adds the sightings of a record, in its order: between its pieces and inside them (0). True: the
    // characters of any record can be counted so.
    bool CountRecord(const InterpretedContent& content, const TextRecord& record) {
        const uint32_t* const slots = slots_.data();
        int* const inside = inside_.data();
        const unsigned shift = shift_;
        const double fontSize = record.stack.FontSize;
        const double halfSpace = record.stack.SpaceWidth / 2.0;
        // The pieces and their characters directly: this loop is the whole of a count's work.
        const RecordPiece* const first = content.pieces.data() + record.firstPiece;
        const RecordPiece* const last = first + record.stack.PieceCount;
        const char16_t* const texts = content.texts.data();
        // Index 0 is of no pair, so nothing is sighted before the first piece that shows text.
        uint8_t previous = 0;
        const char16_t* previousEnd = nullptr;
        for (const RecordPiece* piece = first; piece != last; ++piece) {
            if (piece->textLength == 0) continue;
            const char16_t* unit = texts + piece->textStart;
            const char16_t* const end = unit + piece->textLength;
            uint8_t index = NextIndex(unit, end);
            if (const uint32_t slot = slots[size_t{previous} << shift | index]; slot != 0) {
                const double advance = piece->advance;
                // A space is never a part of a surrogate pair.
                const bool afterSpace = previousEnd[-1] == u' ';
                if (std::fabs(advance) < halfSpace ||
                    (afterSpace && AfterWordSpace(U' ', -advance / fontSize)))
                    Note(slot, -advance / fontSize);
            }
            // Inside the piece: most of the work.
            while (unit != end) {
                const uint8_t next = NextIndex(unit, end);
                ++inside[slots[size_t{index} << shift | next]];
                index = next;
            }
            previous = index;
            previousEnd = end;
        }
        return true;
    }

    // Adds the sighting between two records that follow each other; their geometry is looked at only when
    // their characters are a pair being counted.
    void CountGap(const InterpretedContent& content, const TextRecord& first, const TextRecord& second) {
        if (first.stack.PieceCount == 0 || second.stack.PieceCount == 0) return;
        const std::u16string_view left =
            content.PieceText(first, static_cast<size_t>(first.stack.PieceCount) - 1);
        const std::u16string_view right = content.PieceText(second, 0);
        if (left.empty() || right.empty()) return;
        const uint32_t slot =
            slots_[size_t{IndexOf(LastCharacter(left))} << shift_ | IndexOf(FirstCharacter(right))];
        if (slot == 0) return;
        if (const std::optional<Sighting> gap = GapSighting(content, first, second)) Note(slot, gap->kern);
    }

    void Deliver(std::unordered_map<uint64_t, PairSightings>& tally) const {
        for (size_t k = 0; k < keys_.size(); ++k)
            tally.emplace(keys_[k],
                          PairSightings{sightings_[k + 1].sum, sightings_[k + 1].count + inside_[k + 1]});
    }

  private:
    static constexpr char32_t kTabled = 0x800;

    uint8_t IndexOf(char32_t c) const {
        if (c < kTabled) return table_[c];
        const auto found = std::lower_bound(others_.begin(), others_.end(), std::pair(c, uint8_t{0}));
        return found != others_.end() && found->first == c ? found->second : 0;
    }
    // The index of the character at unit (unit moves past it).
    uint8_t NextIndex(const char16_t*& unit, const char16_t* end) const {
        if (*unit < kTabled) return table_[*unit++];
        return IndexOf(NextCharacter(unit, end));
    }
    void AddCharacter(char32_t c) {
        if (IndexOf(c) != 0) return;
        characters_.push_back(c);
        const auto index = static_cast<uint8_t>(characters_.size());
        if (c < kTabled) {
            table_[c] = index;
        } else {
            others_.insert(std::upper_bound(others_.begin(), others_.end(), std::pair(c, uint8_t{0})),
                           {c, index});
        }
    }
    void ClearCharacters() {
        for (const char32_t c : characters_)
            if (c < kTabled) table_[c] = 0;
        characters_.clear();
        others_.clear();
    }
    void Note(uint32_t slot, double kern) {
        PairSightings& sightings = sightings_[slot];
        sightings.sum += kern;
        ++sightings.count;
    }

    std::array<uint8_t, kTabled> table_{};
    std::vector<std::pair<char32_t, uint8_t>> others_;  // by character
    std::vector<char32_t> characters_;                  // by index - 1
    std::vector<uint64_t> keys_;
    unsigned shift_ = 0;
    // By left index << shift_ | right index: the pair's place in keys_ + 1, or 0 (index 0 is of no pair).
    std::vector<uint32_t> slots_;
    // By place in keys_ + 1 (0 takes what is no pair): the sightings between pieces and records, and the
    // count of those inside pieces. Those are all 0, and adding 0 changes no sum (the sum, begun at +0,
    // is never -0), so only their count is kept.
    std::vector<PairSightings> sightings_;
    std::vector<int> inside_;
};

// Counts the sightings of a group of pairs whose characters are each one code unit of text: below U+10000,
// no surrogate, not U+FFFD (which text also reads where a surrogate is unpaired) nor U+0000. Two adjacent
// code units then are such a pair exactly where the characters they read as are, and a unit of a surrogate
// pair is never a part of one, so text is not decoded: each two adjacent units are looked up as one word
// in a table that holds each pair at a place of its own.
class UnitPairCounter {
  public:
    // Whether pair (a key of PairKey) can be counted so.
    static bool Counts(uint64_t pair) {
        return OneUnit(static_cast<char32_t>(pair >> 32)) && OneUnit(static_cast<char32_t>(pair));
    }

    // Takes the pairs to count, sorted and each once, all of which Counts; false when the table would be
    // too large for them. The pairs must outlive the counter.
    bool Take(std::span<const uint64_t> pairs) {
        keys_ = pairs;
        counts_.assign(keys_.size() + 1, {});
        // At least 16 slots a pair, so that they fall each into its own with a chance of about
        // exp(-pairs / 32); else twice as many. The slots are worked out first (each with its pair, slot
        // in the high word), the table filled once.
        constexpr unsigned kMostBits = 16;
        unsigned bits = 4;
        while ((size_t{1} << bits) < 16 * keys_.size()) ++bits;
        std::vector<uint64_t> slotted(keys_.size());
        for (;; ++bits) {
            if (bits > kMostBits) return false;
            shift_ = 32 - bits;
            for (size_t k = 0; k < keys_.size(); ++k) {
                const uint32_t pair = PairOfKey(keys_[k]);
                slotted[k] = uint64_t{SlotOf(pair, shift_)} << 32 | pair;
            }
            std::sort(slotted.begin(), slotted.end());
            const auto sameSlot = [](uint64_t a, uint64_t b) { return a >> 32 == b >> 32; };
            if (std::adjacent_find(slotted.begin(), slotted.end(), sameSlot) == slotted.end()) break;
        }
        const size_t slots = size_t{1} << bits;
        table_.assign(2 * slots, 0);  // the pairs (0: kNoPair), then their places
        for (size_t k = 0; k < keys_.size(); ++k) {
            const uint32_t pair = PairOfKey(keys_[k]);
            const uint32_t slot = SlotOf(pair, shift_);
            table_[slot] = pair;
            table_[slots + slot] = static_cast<uint32_t>(k + 1);
        }
        slots_ = slots;
        return true;
    }

    // Adds the sightings of a record, in its order: between its pieces and inside them (0). The
    // characters of a record's pieces follow each other in the content's texts as a rule, and are looked
    // at in one run, the few pairs found sorted out into those inside a piece and those between two;
    // false, with the counts left unusable, for a record whose pieces' characters do not follow each other.
    bool CountRecord(const InterpretedContent& content, const TextRecord& record) {
        if (record.stack.PieceCount == 0) return true;
        const RecordPiece* const first = content.pieces.data() + record.firstPiece;
        const RecordPiece* const last = first + record.stack.PieceCount;
        const uint32_t* const pairs = table_.data();
        const uint32_t* const places = pairs + slots_;
        const unsigned shift = shift_;
        const char16_t* const texts = content.texts.data();
        // Where the run would end; the pieces are checked as the pairs found are sorted out, and after.
        const char16_t* const runEnd = texts + (last - 1)->textStart + (last - 1)->textLength;
        const RecordPiece* next = first;  // the first piece not yet checked
        uint32_t checkedEnd = first->textStart;
        for (const char16_t* at = texts + first->textStart;; ++at) {
            at = FindPair(at, runEnd, pairs, shift);
            if (at == nullptr) break;
            const uint32_t slot = SlotOf(UnitPair(at), shift);
            const auto after = static_cast<uint32_t>(at + 1 - texts);
            while (next != last && checkedEnd <= after) {
                if (next->textStart != checkedEnd) return false;
                if (checkedEnd == after && next->textLength != 0) break;
                checkedEnd += next->textLength;
                ++next;
            }
            // next starts at after and shows text, or the piece before it holds both units.
            if (next != last && next->textStart == after && checkedEnd == after)
                NoteBetween(record, *next, *at, places[slot]);
            else
                ++counts_[places[slot]].inside;
        }
        for (; next != last; ++next) {
            if (next->textStart != checkedEnd) return false;
            checkedEnd += next->textLength;
        }
        return true;
    }

    // Adds the sighting between two records that follow each other; their geometry is looked at only when
    // their characters are a pair being counted.
    void CountGap(const InterpretedContent& content, const TextRecord& first, const TextRecord& second) {
        if (first.stack.PieceCount == 0 || second.stack.PieceCount == 0) return;
        const std::u16string_view left =
            content.PieceText(first, static_cast<size_t>(first.stack.PieceCount) - 1);
        const std::u16string_view right = content.PieceText(second, 0);
        if (left.empty() || right.empty()) return;
        const uint32_t place = PlaceOf(UnitPair(left.back(), right.front()));
        if (place == 0) return;
        if (const std::optional<Sighting> gap = GapSighting(content, first, second)) Note(place, gap->kern);
    }

    void Deliver(std::unordered_map<uint64_t, PairSightings>& tally) const {
        for (size_t k = 0; k < keys_.size(); ++k) {
            const PlaceCounts& counts = counts_[k + 1];
            tally.emplace(keys_[k], PairSightings{counts.between.sum, counts.between.count + counts.inside});
        }
    }

  private:
    // Two U+0000, which no pair counted holds: text that holds them finds place 0, which takes what is no
    // pair. The table is filled with it as with any zero.
    static constexpr uint32_t kNoPair = 0;
    static constexpr uint32_t kMultiplier = 0x9E3779B1u;

    static bool OneUnit(char32_t c) {
        return c != 0 && c < 0x10000 && !IsSurrogate(char16_t(c)) && c != 0xFFFD;
    }
    // Two units as one word, as they lie in memory.
    static uint32_t UnitPair(const char16_t* at) {
        uint32_t pair;
        std::memcpy(&pair, at, sizeof(pair));
        return pair;
    }
    static uint32_t UnitPair(char16_t left, char16_t right) {
        const char16_t units[2] = {left, right};
        return UnitPair(units);
    }
    static uint32_t PairOfKey(uint64_t key) {
        return UnitPair(static_cast<char16_t>(key >> 32), static_cast<char16_t>(key));
    }
    static uint32_t SlotOf(uint32_t pair, unsigned shift) { return (pair * kMultiplier) >> shift; }
    // The first unit from at on that makes one of the table's pairs with the unit after it, before end;
    // null for none. Most of the work of a count: a loop of its own, so that all it needs stays in registers.
    [[gnu::noinline]] static const char16_t* FindPair(const char16_t* at, const char16_t* end,
                                                      const uint32_t* pairs, unsigned shift) {
        auto found = [&](const char16_t* unit) {
            const uint32_t pair = UnitPair(unit);
            return pairs[SlotOf(pair, shift)] == pair;
        };
        // Four at a time, each looked at on its own: the end is compared once for them.
        for (; at + 4 < end; at += 4) {
            if (found(at)) return at;
            if (found(at + 1)) return at + 1;
            if (found(at + 2)) return at + 2;
            if (found(at + 3)) return at + 3;
        }
        for (; at + 1 < end; ++at)
            if (found(at)) return at;
        return nullptr;
    }
    uint32_t PlaceOf(uint32_t pair) const {
        const uint32_t slot = SlotOf(pair, shift_);
        return table_[slot] == pair ? table_[slots_ + slot] : 0;
    }
    // The sighting between the piece before and piece, which starts after unit previous, if it shows one:
    // its advance less than half a space, or the stretch of a space.
    void NoteBetween(const TextRecord& record, const RecordPiece& piece, char16_t previous, uint32_t place) {
        if (SightedBetweenPieces(record, piece.advance, previous == u' '))
            Note(place, -piece.advance / record.stack.FontSize);
    }
    void Note(uint32_t place, double kern) {
        PairSightings& sightings = counts_[place].between;
        sightings.sum += kern;
        ++sightings.count;
    }

    std::span<const uint64_t> keys_;
    unsigned shift_ = 32;
    // By slot: the pair there (kNoPair: none); then, from slots_ on, its place in keys_ + 1 (0: none).
    std::vector<uint32_t> table_;
    size_t slots_ = 0;
    // By place in keys_ + 1, as PairCounter's sightings_ and inside_.
    struct PlaceCounts {
        PairSightings between;
        int inside = 0;
    };
    std::vector<PlaceCounts> counts_;
};

// Walks the records of font handle (on baseline, when given) in order, each with the gap to the one before
// it when that one was walked too; false when counter could not count a record.
template <typename Counter>
bool CountRecords(const InterpretedContent& content, int32_t handle, const Baseline* baseline,
                  Counter& counter) {
    const TextRecord* previous = nullptr;
    for (const TextRecord& record : content.records) {
        if (!OfFont(record, handle) || (baseline && !baseline->Holds(record))) {
            previous = nullptr;
            continue;
        }
        if (!counter.CountRecord(content, record)) return false;
        if (previous) counter.CountGap(content, *previous, record);
        previous = &record;
    }
    return true;
}

// Counts the pairs of wanted that tally does not know yet among the records of font handle and, when
// baseline is given, on it.
void CountUnknown(const InterpretedContent& content, int32_t handle, const Baseline* baseline,
                  std::span<const uint64_t> wanted, std::unordered_map<uint64_t, PairSightings>& tally) {
    std::vector<uint64_t> unknown;
    unknown.reserve(wanted.size());
    for (const uint64_t key : wanted)
        if (!tally.contains(key)) unknown.push_back(key);
    if (unknown.empty()) return;
    std::sort(unknown.begin(), unknown.end());
    unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
    if (UnitPairCounter counter; std::all_of(unknown.begin(), unknown.end(), UnitPairCounter::Counts) &&
                                 counter.Take(unknown) && CountRecords(content, handle, baseline, counter)) {
        counter.Deliver(tally);
        return;
    }
    PairCounter counter;
    for (size_t from = 0; from < unknown.size();) {
        from = counter.Take(unknown, from);
        CountRecords(content, handle, baseline, counter);
        counter.Deliver(tally);
    }
}

}  // namespace

bool ProducerKerns(const InterpretedContent& content, int32_t handle) {
    const TextRecord* previous = nullptr;
    for (const TextRecord& record : content.records) {
        if (!OfFont(record, handle)) {
            previous = nullptr;
            continue;
        }
        bool started = false;
        bool afterSpace = false;
        for (size_t i = 0; i < static_cast<size_t>(record.stack.PieceCount); ++i) {
            const std::u16string_view text = content.PieceText(record, i);
            if (text.empty()) continue;
            const double advance = content.Piece(record, i).advance;
            if (started && SightedBetweenPieces(record, advance, afterSpace) &&
                std::fabs(-advance / record.stack.FontSize) >= kNoKerning)
                return true;
            started = true;
            afterSpace = text.back() == u' ';
        }
        if (previous) {
            const std::optional<Sighting> gap = GapSighting(content, *previous, record);
            if (gap && std::fabs(gap->kern) >= kNoKerning) return true;
        }
        previous = &record;
    }
    return false;
}

void CountPairs(const InterpretedContent& content, const TextRecord& current,
                std::span<const uint64_t> wanted, KerningTally& line, KerningTally& whole) {
    const int32_t handle = current.stack.FontHandle;
    const Baseline baseline(current);
    CountUnknown(content, handle, &baseline, wanted, line.pairs);
    std::vector<uint64_t> offLine;
    offLine.reserve(wanted.size());
    for (const uint64_t key : wanted)
        if (line.pairs.at(key).count == 0) offLine.push_back(key);
    CountUnknown(content, handle, nullptr, offLine, whole.pairs);
}

}  // namespace pdfengine
