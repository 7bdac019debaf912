#include "pdfengine/fonts/font_decode_stream.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <stdexcept>

namespace pdfengine {

namespace {

class BoundedSink final : public Pipeline {
  public:
    BoundedSink(std::string& out, size_t limit)
        : Pipeline("font stream", nullptr), out_(out), limit_(limit) {}

    void write(unsigned char const* data, size_t length) override {
        if (length > limit_ - out_.size()) throw std::length_error("font stream too large");
        out_.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

  private:
    std::string& out_;
    size_t limit_;
};

// Whether the stream's only filter is Flate without parameters, the way nearly every font program and CMap
// is stored.
bool IsPlainFlate(QPDFObjectHandle stream) {
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    if (!filter.isName() || filter.getName() != "/FlateDecode") return false;
    QPDFObjectHandle parameters = dict.getKey("/DecodeParms");
    if (parameters.isArray() && parameters.getArrayNItems() == 1) parameters = parameters.getArrayItem(0);
    return parameters.isNull();
}

enum class Inflated { Done, TooLarge, NotSure };

// The room to inflate a stream into at first: a font program's decoded length as its dictionary gives it
// (/Length1 of a TrueType or OpenType program, the three parts of a Type 1 program) when that is plausible
// for the packed size, else a few times the packed size.
size_t FirstRoom(QPDFObjectHandle dict, size_t packed, size_t limit) {
    constexpr size_t kSmallestRoom = 16u << 10;
    constexpr size_t kTypicalFactor = 4;  // font programs and CMaps pack to a half or a third
    constexpr size_t kLargestFactor = 16;
    long long stated = 0;
    for (const char* key : {"/Length1", "/Length2", "/Length3"}) {
        QPDFObjectHandle length = dict.getKey(key);
        if (length.isInteger() && length.getIntValue() > 0 && length.getIntValue() < (1LL << 40))
            stated += length.getIntValue();
    }
    const auto guess = static_cast<size_t>(stated);
    if (guess >= packed / 2 && guess <= kLargestFactor * packed) return std::min(limit, guess);
    return std::min(limit, std::max(kSmallestRoom, kTypicalFactor * packed));
}

// Inflates a well-formed zlib stream with libdeflate, a few times faster than zlib through qpdf's pipeline,
// into out. NotSure for anything libdeflate rejects (damage, a checksum that differs, a preset dictionary):
// qpdf's own decoding decides those, as it salvages what it can of them.
Inflated InflateWithLibdeflate(const Buffer& raw, size_t room, size_t limit, std::string& out) {
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!decompressor) return Inflated::NotSure;
    for (;;) {
        out.resize(room);
        size_t length = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(decompressor.get(), raw.getBuffer(),
                                                                    raw.getSize(), out.data(), room, &length);
        if (result == LIBDEFLATE_SUCCESS) {
            out.resize(length);
            if (length < room / 2) out.shrink_to_fit();
            return Inflated::Done;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return Inflated::NotSure;
        if (room == limit) return Inflated::TooLarge;
        room = room > limit / 2 ? limit : 2 * room;
    }
}

}  // namespace

std::optional<std::string> StreamText(QPDFObjectHandle stream, size_t limit) {
    try {
        if (!stream.isStream()) return std::nullopt;
        std::string data;
        if (IsPlainFlate(stream)) {
            const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
            const size_t room = FirstRoom(stream.getDict(), raw->getSize(), limit);
            switch (InflateWithLibdeflate(*raw, room, limit, data)) {
                case Inflated::Done:
                    return data;
                case Inflated::TooLarge:
                    return std::nullopt;
                case Inflated::NotSure:
                    data.clear();
                    break;
            }
        }
        BoundedSink sink(data, limit);
        if (!stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true)) return std::nullopt;
        return data;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace pdfengine
