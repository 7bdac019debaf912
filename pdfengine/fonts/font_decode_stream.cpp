#include "pdfengine/fonts/font_decode_stream.h"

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

}  // namespace

std::optional<std::string> StreamText(QPDFObjectHandle stream, size_t limit) {
    try {
        if (!stream.isStream()) return std::nullopt;
        std::string data;
        BoundedSink sink(data, limit);
        if (!stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true)) return std::nullopt;
        return data;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace pdfengine
