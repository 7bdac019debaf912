// The engine's growable lists: CIntList (handles of templates already scanned) and CRecordList (the match
// records of the last search). Storage grows in large steps and never shrinks, so a search allocates
// almost never once the lists have grown.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

// One occurrence of the search string as the search records it and the replacement consumes it.
struct TextMatch {
    int32_t Template;     // handle of the template whose content holds the match; -1 for the page's own
    int32_t FirstRecord;  // text record in which the match begins
    int32_t LastRecord;   // text record in which the match ends
    int32_t PieceIndex;   // piece of the first record in which it begins; -1: begins at the gap before it
    int32_t CharIndex;  // first matched character in that piece; -1: begins with a gap that stood for a space
    bool FirstInRun;    // no earlier match was recorded in the same run
    bool SeveralStyles;  // its characters come from records drawn in different styles (TextStyle)
};

template <typename T>
class CGrowableList {
  public:
    static constexpr int32_t GrowthStep = 4196;

    int32_t Capacity = 0;
    int32_t Count = 0;
    std::unique_ptr<T[]> Items;

    // No bounds test: callers keep 0 <= index < Count.
    T& Get(int32_t index) { return Items[index]; }
    const T& Get(int32_t index) const { return Items[index]; }

    // Keeps the storage, so the next search reuses it.
    void Clear() { Count = 0; }

  protected:
    void Append(const T& value) {
        if (Capacity < Count + 1) {
            // Allocate first: if that fails the list keeps what it holds.
            const int32_t grown = Capacity + GrowthStep;
            auto storage = std::make_unique<T[]>(grown);
            std::copy(Items.get(), Items.get() + Count, storage.get());
            Items = std::move(storage);
            Capacity = grown;
        }
        Items[Count] = value;
        ++Count;
    }
};

class CIntList : public CGrowableList<int32_t> {
  public:
    void Add(int32_t value) { Append(value); }

    // Looks the value up from both ends at once: the handles met last and first are the likeliest hits.
    bool Contains(int32_t value) const {
        for (int32_t lo = 0, hi = Count - 1; lo <= hi; ++lo, --hi) {
            if (Items[lo] == value || Items[hi] == value) return true;
        }
        return false;
    }
};

class CRecordList : public CGrowableList<TextMatch> {
  public:
    void Add(int32_t templ, int32_t firstRecord, int32_t lastRecord, int32_t pieceIndex, int32_t charIndex,
             bool firstInRun, bool severalStyles = false) {
        Append(TextMatch{templ, firstRecord, lastRecord, pieceIndex, charIndex, firstInRun, severalStyles});
    }
};
