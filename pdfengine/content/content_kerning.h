// How a content shows the producer's kerning of one font, and the tally it is gathered from: kept with the
// content's records, so that it is counted once per content and, after a flush, counted again only from
// the first record the flush changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pdfengine {

// The displacement (em, negative: closer) the producer put between two characters wherever it drew them
// next to each other, and whether it kerned the font anywhere at all.
struct KerningEvidence {
    std::map<std::pair<char32_t, char32_t>, double> pairs;
    bool producerKerns = false;
};

// Every sighting of each pair (left << 32 | right), summed in record order, until the mean is taken. A
// page shows a few hundred pairs thousands of times: a hash table keeps counting them cheap.
struct KerningSightings {
    std::unordered_map<uint64_t, std::pair<double, int>> sums;
    bool producerKerns = false;
};

// The tally of one font over the records of a content. A checkpoint is the tally before a record: the
// records before it are the same after a flush that changed none of them, so counting resumes there and
// adds the same sightings in the same order.
struct KerningTally {
    static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);
    struct Checkpoint {
        std::size_t record = 0;            // the tally is of the records before this one
        std::size_t previous = kNoRecord;  // the record of the font just before it, when it follows one
        bool producerKerns = false;
        std::vector<std::pair<uint64_t, std::pair<double, int>>> sums;  // of sightings, by pair
    };
    std::vector<Checkpoint> checkpoints;  // by record, ascending
    std::optional<KerningEvidence> evidence;

    // What a content changed from firstChanged on still shares with this one.
    KerningTally Before(std::size_t firstChanged) const {
        KerningTally kept;
        for (const Checkpoint& checkpoint : checkpoints) {
            if (checkpoint.record > firstChanged) break;
            kept.checkpoints.push_back(checkpoint);
        }
        return kept;
    }
};

}  // namespace pdfengine
