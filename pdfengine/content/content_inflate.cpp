#include "pdfengine/content/content_inflate.h"

#include <libdeflate.h>

#include <algorithm>

namespace pdfengine {

namespace {

// Room for a first try: contents compress to a fifth of their size or less.
constexpr std::size_t kFirstGuessFactor = 8;
constexpr std::size_t kSmallestGuess = 16u << 10;
// The scratch buffer is kept for the next stream up to this size.
constexpr std::size_t kMaxKeptScratch = 4u << 20;

// One decompressor and scratch buffer per thread: setting them up costs more than a page's content.
class Inflater {
  public:
    Inflater() : decompressor_(libdeflate_alloc_decompressor()) {}
    ~Inflater() { libdeflate_free_decompressor(decompressor_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Inflate(std::string_view compressed, std::size_t room, std::string& out) {
        if (decompressor_ == nullptr || room == 0) return false;
        std::size_t guess = std::min(room, std::max(compressed.size() * kFirstGuessFactor, kSmallestGuess));
        bool whole = false;
        for (;;) {
            if (scratch_.size() < guess) scratch_.resize(guess);
            std::size_t used = 0;
            std::size_t made = 0;
            const libdeflate_result result = libdeflate_zlib_decompress_ex(
                decompressor_, compressed.data(), compressed.size(), scratch_.data(), guess, &used, &made);
            if (result == LIBDEFLATE_SUCCESS) {
                // Bytes after the end of the stream are left to qpdf's decoding to judge.
                whole = used == compressed.size();
                if (whole) out.append(scratch_.data(), made);
                break;
            }
            if (result != LIBDEFLATE_INSUFFICIENT_SPACE || guess == room) break;
            guess = std::min(room, guess * 4);
        }
        // Given back (an assignment of {} would only empty it and keep its room).
        if (scratch_.size() > kMaxKeptScratch) std::string().swap(scratch_);
        return whole;
    }

  private:
    libdeflate_decompressor* decompressor_;
    std::string scratch_;
};

}  // namespace

bool InflateWhole(std::string_view compressed, std::size_t room, std::string& out) {
    thread_local Inflater inflater;
    return inflater.Inflate(compressed, room, out);
}

}  // namespace pdfengine
