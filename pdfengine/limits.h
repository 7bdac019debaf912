// Every bound the engine imposes on input it does not control, so that hostile documents cannot exhaust
// memory or the stack (qpdf itself has no global size limits). Shared by every folder of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfengine {

// Documents.
// Largest PDF the engine opens (a file is read as needed, bytes handed over are held whole in memory).
inline constexpr std::uint64_t kMaxDocumentBytes = 2ull * 1024 * 1024 * 1024;
// The work of opening a document (repairs included): bytes qpdf may read, as a multiple of the file's size
// plus an allowance, and warnings it may collect. A sound file is read about once, a damaged one a few
// times; past either bound the open fails with "too damaged to repair".
inline constexpr std::uint64_t kOpenReadFactor = 64;
inline constexpr std::uint64_t kOpenReadAllowance = 64u << 20;
inline constexpr std::size_t kMaxOpenWarnings = 20'000;
// Most templates open on top of a page at once; deeper or cyclic nesting fails the next open.
inline constexpr std::size_t kMaxOpenTemplates = 64;

// Contents.
// Decoded bytes and operators read of one content; the rest is left unread (and the content unchanged).
inline constexpr std::size_t kMaxContentBytes = 256u * 1024 * 1024;
inline constexpr std::size_t kMaxContentOperators = 20'000'000;
// Arrays and dictionaries in one operand nest at most this deep (as in qpdf's content parser): an opening
// deeper than that makes the operand null.
inline constexpr std::size_t kMaxOperandNesting = 500;
// Arrays deeper than this are kept as operands of kind Other: nothing reads them.
inline constexpr int kMaxKeptArrayDepth = 8;
// Text one content may show: records (text-showing operators) and bytes of their strings. A real page
// shows a few thousand; past either bound the rest of the content is not read and the content is left
// unchanged (reported as not read whole), so that a small hostile file cannot take gigabytes.
inline constexpr std::size_t kMaxTextRecords = 250'000;
inline constexpr std::size_t kMaxShownBytes = 4u << 20;
// Saved graphics states kept; deeper q are only counted, so that their Q still match.
inline constexpr std::size_t kMaxSavedStates = 1024;
// Colour spaces refer to each other (Indexed, alternates, named resources); a bound keeps a cycle of named
// resources from recursing forever.
inline constexpr int kMaxSpaceDepth = 8;
// An Indexed lookup table never needs more than 256 entries of 4 components.
inline constexpr std::size_t kMaxLookupBytes = 256 * 4;

// Fonts.
// Decoded size of a font stream (program, CMap, CIDToGIDMap): larger than any real font program or CMap.
inline constexpr std::size_t kMaxFontStreamBytes = 64u << 20;
// Size of a predefined CMap file read from the system's CMap folders.
inline constexpr std::uintmax_t kMaxCMapFileSize = 16 << 20;
// Nesting of usecmap beyond this is taken for a cycle and ignored.
inline constexpr int kMaxCMapUseDepth = 8;
// usecmap operators (and /UseCMap) of one CMap that count; real CMaps have one.
inline constexpr int kMaxCMapUses = 4;
// Mappings (single codes and ranges) one CMap keeps: the largest predefined CMaps have under 20,000.
inline constexpr std::size_t kMaxCMapEntries = 1u << 18;
// Codespace ranges one CMap keeps: four byte lengths need only a few.
inline constexpr std::size_t kMaxCMapCodespaces = 256;
// Largest CID a /W array may give a width for.
inline constexpr std::uint32_t kMaxCid = 0xFFFFFF;
// Characters of a /BaseFont kept as the family a selection by name derives.
inline constexpr std::size_t kMaxFamilyLength = 64;

}  // namespace pdfengine
