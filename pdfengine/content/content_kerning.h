// How a content shows the producer's kerning of one font, counted only as far as new text needs it: whether
// the producer kerned the font at all, and the sightings of the character pairs of the text being written.
// A sighting is the displacement (em, negative: closer) the producer put between two characters wherever
// it drew them next to each other: between the pieces of a record, between two records on one baseline,
// or (0) inside a piece. A pair's kerning is the mean of its sightings, since producers that round each
// glyph's position (office suites, Qt) scatter a pair's displacement around its kerning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "pdfengine/content/content_interpreter.h"

namespace pdfengine {

// The sightings of one pair, summed in record order.
struct PairSightings {
    double sum = 0;
    int count = 0;

    std::optional<double> Mean() const { return count > 0 ? std::optional(sum / count) : std::nullopt; }
};

// A pair of characters as one key: left << 32 | right.
constexpr uint64_t PairKey(char32_t left, char32_t right) {
    return uint64_t{left} << 32 | right;
}

// What is known of one font's kerning on a content (or on one line of it): counted on first need, kept
// with the content's records.
struct KerningTally {
    std::optional<bool> producerKerns;                  // over the whole content
    std::unordered_map<uint64_t, PairSightings> pairs;  // the pairs counted so far, shown or not
};

// Whether the producer kerned font handle anywhere on content: a sighting of 1e-5 em or more.
bool ProducerKerns(const InterpretedContent& content, int32_t handle);

// Counts the sightings of each pair of wanted (keys of PairKey) that the tallies do not know yet in the font
// of record current: on its line (line: records of its font on its baseline), and where the line does not
// show the pair, on the whole content (whole).
void CountPairs(const InterpretedContent& content, const TextRecord& current,
                std::span<const uint64_t> wanted, KerningTally& line, KerningTally& whole);

}  // namespace pdfengine
