// Bounds the engine imposes on input it does not control, so that hostile documents cannot exhaust memory
// or the stack. qpdf itself has no global size limits.
#pragma once

#include <cstdint>

namespace pdfengine {

// Largest PDF file the engine reads (it is read whole into memory).
inline constexpr std::uint64_t kMaxDocumentBytes = 2ull * 1024 * 1024 * 1024;

// Most templates open on top of a page at once; deeper or cyclic nesting fails the next open.
inline constexpr std::size_t kMaxOpenTemplates = 64;

}  // namespace pdfengine
