#include "variables/UGeneral.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/app_error.h"
#include "platform/file_descriptor.h"

namespace {

constexpr char kFieldSeparator = '^';

[[noreturn]] void RaiseReadError(const std::string& path, int error) {
    throw AppError("Cannot read the file \"" + path + "\": " + std::strerror(error));
}

std::string ReadWholeFile(const std::string& path) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) RaiseReadError(path, errno);
    std::string content;
    char chunk[65536];
    for (;;) {
        ssize_t got = read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseReadError(path, errno);
        }
        if (got == 0) break;
        content.append(chunk, static_cast<size_t>(got));
    }
    return content;
}

// Empty, or only characters 0x01-0x20 (blanks, tabs, other control characters).
bool IsBlankLine(const std::string& line) {
    for (char c : line) {
        if (static_cast<unsigned char>(c) > 0x20) return false;
    }
    return true;
}

std::unique_ptr<TFormat> RecordFromLine(const std::string& line) {
    std::vector<std::string> pieces;
    SplitString(kFieldSeparator, line, pieces);
    auto field = [&pieces](size_t index) { return index < pieces.size() ? pieces[index] : std::string(); };
    auto record = std::make_unique<TFormat>();
    record->Enabled = field(0) == "1";
    record->TaggedText = field(1);
    record->Value = field(2);
    record->ItemType = field(3);
    record->Page = field(4);
    record->LinkHandle = field(5);
    record->Variable = field(6);
    return record;
}

}  // namespace

void TFormats::Add(std::string key, std::unique_ptr<TFormat> record) {
    entries_.emplace_back(std::move(key), std::move(record));
}

void TFormats::LoadAll(const std::string& path) {
    // Anything at the path is read, so that a folder or an unreadable file is reported, not taken as absent.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return;
    const std::vector<std::string> lines = ReadLines(path);
    // The first line is the digest of the PDF, not a record.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (IsBlankLine(lines[i])) continue;
        std::unique_ptr<TFormat> record = RecordFromLine(lines[i]);
        std::string key = record->TaggedText;
        Add(std::move(key), std::move(record));
    }
}

void TFormats::ClearAll() {
    for (auto& entry : entries_) entry.second.reset();
    entries_.clear();
}

void SplitString(char separator, const std::string& text, std::vector<std::string>& target) {
    target.clear();
    std::string piece;
    for (char c : text) {
        if (c == separator) {
            target.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    // A separator at the very end adds no piece.
    if (!piece.empty()) target.push_back(std::move(piece));
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    const size_t end = std::min(text.find('\0'), text.size());  // a zero byte ends the text
    size_t start = 0;
    size_t pos = 0;
    while (pos < end) {
        const char c = text[pos];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, pos - start));
            if (c == '\r' && pos + 1 < end && text[pos + 1] == '\n') ++pos;
            start = ++pos;
        } else {
            ++pos;
        }
    }
    // A final line without an ending counts; an ending at the very end adds no empty line.
    if (start < end) lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
    return SplitLines(ReadWholeFile(path));
}
