// CMap programs (encoding CMaps of composite fonts and /ToUnicode maps), with usecmap reaching the
// predefined CMaps of the system, and every lookup the decoders make.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "pdfengine/fonts/cmap_parser.h"
#include "pdfengine/fonts/font_decode_predefined_cmaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    const pdfengine::CMap map = pdfengine::CMap::Parse(
        program, [](std::string_view name, int depth) { return pdfengine::PredefinedCMap(name, depth); });
    // Codes taken from the input itself, so that the lookups meet the map's own ranges.
    for (size_t i = 0; i + 4 <= size && i < 256; i += 3) {
        const std::string_view bytes = program.substr(i, 4);
        const int length = map.CodeLength(bytes);
        if (length < 1 || length > 4) __builtin_trap();
        uint32_t code = 0;
        for (int k = 0; k < length; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[k]);
        map.Cid(code, length);
        const std::u16string text = map.Unicode(code, length);
        if (!text.empty()) map.CodeOfText(text);
        map.IsSingleByteCode(static_cast<uint8_t>(bytes[0]));
    }
    return 0;
}
