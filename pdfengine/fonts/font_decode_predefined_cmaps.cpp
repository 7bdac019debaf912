#include "pdfengine/fonts/font_decode_predefined_cmaps.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "pdfengine/limits.h"

namespace pdfengine {

namespace {

constexpr const char* kCMapRoot = "/usr/share/poppler/cMap";

// The name comes from the PDF: it may only name a file inside the CMap folders, nothing above them.
bool IsPlainCMapName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '-' || c == '_' || c == '.' || c == '+';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> PredefinedCMapProgram(std::string_view name) {
    if (!IsPlainCMapName(name)) return std::nullopt;
    std::error_code error;
    // The files are grouped by character collection (Adobe-Japan1/, Adobe-GB1/, ...).
    for (const auto& collection : std::filesystem::directory_iterator(kCMapRoot, error)) {
        const std::filesystem::path file = collection.path() / std::string(name);
        if (!std::filesystem::is_regular_file(file, error)) continue;
        if (std::filesystem::file_size(file, error) > kMaxCMapFileSize) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in.bad()) return text.str();
    }
    return std::nullopt;
}

std::shared_ptr<const CMap> PredefinedCMap(std::string_view name, int depth) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const CMap>, std::less<>> cache;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = cache.find(name); it != cache.end()) return it->second;
    }
    // A cycle of names among the system's files ends at the depth bound, uncached, so that the cache only
    // holds maps read whole.
    if (depth > kMaxCMapUseDepth) return nullptr;
    std::shared_ptr<const CMap> map;
    if (std::optional<std::string> program = PredefinedCMapProgram(name)) {
        map = std::make_shared<const CMap>(CMap::Parse(*program, PredefinedCMap, depth));
    }
    std::lock_guard<std::mutex> lock(mutex);
    return cache.emplace(std::string(name), map).first->second;
}

}  // namespace pdfengine
