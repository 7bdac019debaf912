// CMap programs as PDFs carry them: the encoding CMaps of composite fonts (codespace ranges, cidchar,
// cidrange, usecmap, WMode) and /ToUnicode maps (bfchar, bfrange with a start value or an array of values).
// Parsing never throws: whatever is malformed is skipped and the rest kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdfengine {

class CMap {
  public:
    // Supplies the parsed CMap named by usecmap (nullptr when unknown), at the nesting depth given: a
    // resolver that parses keeps the depth below kMaxCMapUseDepth, so that a cycle of names ends.
    using Resolver = std::function<std::shared_ptr<const CMap>(std::string_view name, int depth)>;

    // At most kMaxCMapUses usecmap operators count, and at most kMaxCMapEntries mappings are kept.
    static CMap Parse(std::string_view program, const Resolver& resolve = {}, int depth = 0);

    // What base defines and this map does not is looked up in base (usecmap, /UseCMap): base is shared,
    // not copied, so a predefined CMap used by many fonts is held once. Bases beyond kMaxCMapUses are
    // ignored.
    void InheritFrom(std::shared_ptr<const CMap> base);

    bool HasCodespace() const { return !codespaces_.empty(); }

    // Number of bytes (1..4) of the code at the start of bytes, by the codespace ranges. When no range
    // matches, the length of a range whose first byte matches, else the shortest length the map uses
    // (2 without any ranges). Never more than bytes.size(), never 0 for non-empty bytes.
    int CodeLength(std::string_view bytes) const;

    // True when a one-byte codespace range holds byte (word spacing applies to such a code 32).
    bool IsSingleByteCode(uint8_t byte) const;

    std::optional<uint32_t> Cid(uint32_t code, int byteCount) const;

    // The /ToUnicode text of a code; empty when the map has none. A code written with another byte count
    // than the one asked for is found as well (simple fonts whose map uses two-byte codes).
    std::u16string Unicode(uint32_t code, int byteCount) const;

    // The first code whose text is exactly text, if any: finds the space of a composite font.
    std::optional<std::pair<uint32_t, int>> CodeOfText(std::u16string_view text) const;

    int WMode() const { return wmode_; }
    bool HasUnicode() const;

    struct CodespaceRange {
        int byteCount;
        uint8_t low[4];
        uint8_t high[4];
    };

  private:
    struct CidRange {
        int byteCount;
        uint32_t low, high, firstCid;
    };
    struct UnicodeRange {
        int byteCount;
        uint32_t low, high;
        std::u16string first;  // text of low; later codes increment its last character
    };

    static uint64_t Key(uint32_t code, int byteCount) { return (uint64_t(byteCount) << 32) | code; }
    std::optional<std::u16string> UnicodeExact(uint32_t code, int byteCount) const;
    std::optional<std::pair<uint32_t, int>> OwnCodeOfText(std::u16string_view text) const;
    std::size_t EntryCount() const {
        return cidChars_.size() + cidRanges_.size() + unicodeChars_.size() + unicodeRanges_.size();
    }

    std::vector<CodespaceRange> codespaces_;
    std::unordered_map<uint64_t, uint32_t> cidChars_;
    std::vector<CidRange> cidRanges_;  // later entries take precedence
    std::unordered_map<uint64_t, std::u16string> unicodeChars_;
    std::vector<UnicodeRange> unicodeRanges_;  // later entries take precedence
    int wmode_ = 0;
    std::vector<std::shared_ptr<const CMap>> bases_;  // later entries take precedence

    friend class CMapBuilder;
};

}  // namespace pdfengine
