#include "pdfengine/content/content_lexer.h"

#include <array>

namespace pdfengine {

namespace {

enum CharClass : uint8_t { kRegular = 0, kSpace = 1, kDelimiter = 2 };

// Whitespace as qpdf reads it (also vertical tab), and the delimiters of ISO 32000-1 7.2.2.
constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    for (unsigned char c : {'\0', '\t', '\n', '\v', '\f', '\r', ' '}) classes[c] = kSpace;
    for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) classes[c] = kDelimiter;
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// The bytes a literal string's value may differ at: escapes, ends of line, and the parentheses.
constexpr std::array<bool, 256> MakeStringSpecials() {
    std::array<bool, 256> specials{};
    for (unsigned char c : {'\\', '\r', '(', ')'}) specials[c] = true;
    return specials;
}
constexpr std::array<bool, 256> kStringSpecials = MakeStringSpecials();

inline bool IsSpace(char c) {
    return kClasses[static_cast<unsigned char>(c)] == kSpace;
}
inline bool EndsToken(char c) {
    return kClasses[static_cast<unsigned char>(c)] != kRegular;
}

// The value of a hexadecimal digit, or -1.
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

ContentToken ContentLexer::Next() {
    const size_t n = data_.size();
    // Whitespace and comments; a comment runs to the end of its line.
    while (pos_ < n) {
        const char c = data_[pos_];
        if (IsSpace(c)) {
            ++pos_;
        } else if (c == '%') {
            while (pos_ < n && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
        } else {
            break;
        }
    }
    start_ = pos_;
    if (pos_ >= n) return ContentToken::End;
    switch (data_[pos_]) {
        case '(':
            return ReadLiteralString();
        case ')':
            ++pos_;
            return ContentToken::Bad;
        case '[':
            ++pos_;
            return ContentToken::ArrayOpen;
        case ']':
            ++pos_;
            return ContentToken::ArrayClose;
        case '{':
        case '}':
            ++pos_;
            return ContentToken::Brace;
        case '<':
            if (pos_ + 1 < n && data_[pos_ + 1] == '<') {
                pos_ += 2;
                return ContentToken::DictOpen;
            }
            return ReadHexString();
        case '>':
            if (pos_ + 1 < n && data_[pos_ + 1] == '>') {
                pos_ += 2;
                return ContentToken::DictClose;
            }
            ++pos_;
            return ContentToken::Bad;
        case '/':
            return ReadName();
        default:
            return ReadWord();
    }
}

ContentToken ContentLexer::ReadLiteralString() {
    const size_t n = data_.size();
    // Most strings hold neither escapes nor carriage returns: their value is their bytes.
    size_t at = pos_ + 1;
    int depth = 1;
    for (; at < n; ++at) {
        const char c = data_[at];
        if (!kStringSpecials[static_cast<unsigned char>(c)]) continue;
        if (c == '\\' || c == '\r') break;
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            value_ = data_.substr(pos_ + 1, at - pos_ - 1);
            pos_ = at + 1;
            return ContentToken::String;
        }
    }
    decoded_.assign(data_.data() + pos_ + 1, at - pos_ - 1);
    while (at < n) {
        const char c = data_[at++];
        switch (c) {
            case '\\': {
                if (at >= n) {
                    pos_ = n;
                    return ContentToken::Bad;
                }
                const char e = data_[at++];
                switch (e) {
                    case 'n':
                        decoded_ += '\n';
                        break;
                    case 'r':
                        decoded_ += '\r';
                        break;
                    case 't':
                        decoded_ += '\t';
                        break;
                    case 'b':
                        decoded_ += '\b';
                        break;
                    case 'f':
                        decoded_ += '\f';
                        break;
                    case '\r':  // a line continuation: the end of line is not part of the string
                        if (at < n && data_[at] == '\n') ++at;
                        break;
                    case '\n':
                        break;
                    default:
                        if (e >= '0' && e <= '7') {
                            int code = e - '0';
                            for (int digits = 1; digits < 3 && at < n && data_[at] >= '0' && data_[at] <= '7';
                                 ++digits)
                                code = code * 8 + (data_[at++] - '0');
                            decoded_ += static_cast<char>(code & 0xff);
                        } else {
                            decoded_ += e;  // \( \) \\ and any other character stand for themselves
                        }
                        break;
                }
                break;
            }
            case '\r':  // an end of line in a string reads as a line feed
                decoded_ += '\n';
                if (at < n && data_[at] == '\n') ++at;
                break;
            case '(':
                ++depth;
                decoded_ += c;
                break;
            case ')':
                if (--depth == 0) {
                    value_ = decoded_;
                    pos_ = at;
                    return ContentToken::String;
                }
                decoded_ += c;
                break;
            default:
                decoded_ += c;
                break;
        }
    }
    pos_ = n;
    return ContentToken::Bad;
}

ContentToken ContentLexer::ReadHexString() {
    const size_t n = data_.size();
    decoded_.clear();
    int high = -1;
    for (size_t at = pos_ + 1; at < n; ++at) {
        const char c = data_[at];
        const int value = HexValue(c);
        if (value >= 0) {
            if (high < 0) {
                high = value;
            } else {
                decoded_ += static_cast<char>(high << 4 | value);
                high = -1;
            }
        } else if (c == '>') {
            if (high >= 0) decoded_ += static_cast<char>(high << 4);
            value_ = decoded_;
            pos_ = at + 1;
            return ContentToken::String;
        } else if (!IsSpace(c)) {
            pos_ = at + 1;  // the bad character belongs to the bad token
            return ContentToken::Bad;
        }
    }
    pos_ = n;
    return ContentToken::Bad;
}

ContentToken ContentLexer::ReadName() {
    const size_t n = data_.size();
    size_t at = pos_ + 1;
    while (at < n && !EndsToken(data_[at]) && data_[at] != '#') ++at;
    if (at >= n || data_[at] != '#') {
        value_ = data_.substr(pos_, at - pos_);
        pos_ = at;
        return ContentToken::Name;
    }
    decoded_.assign(data_.data() + pos_, at - pos_);
    bool bad = false;
    while (at < n && !EndsToken(data_[at])) {
        const char c = data_[at];
        if (c != '#') {
            decoded_ += c;
            ++at;
            continue;
        }
        // #xx is the byte xx. A # without two hexadecimal digits is kept as a zero byte followed by what
        // came after it; #00 makes the whole name bad.
        const int high = at + 1 < n ? HexValue(data_[at + 1]) : -1;
        if (high < 0) {
            decoded_ += '\0';
            at += 1;
            continue;
        }
        const int low = at + 2 < n ? HexValue(data_[at + 2]) : -1;
        if (low < 0) {
            decoded_ += '\0';
            decoded_ += data_[at + 1];
            at += 2;
            continue;
        }
        const int code = high << 4 | low;
        if (code == 0) bad = true;
        decoded_ += static_cast<char>(code);
        at += 3;
    }
    value_ = decoded_;
    pos_ = at;
    return bad ? ContentToken::Bad : ContentToken::Name;
}

ContentToken ContentLexer::ReadWord() {
    const size_t n = data_.size();
    const char* const bytes = data_.data();
    // [+-]? (digits+ (. digits*)? | . digits+), the digits of an integer summed as they are read (most
    // words are numbers).
    const size_t first = pos_;
    size_t at = first;
    const bool negative = bytes[at] == '-';
    if (bytes[at] == '+' || negative) ++at;
    size_t digits = 0;
    unsigned long long magnitude = 0;
    for (; at < n && IsDigit(bytes[at]); ++at, ++digits)
        magnitude = magnitude * 10 + static_cast<unsigned>(bytes[at] - '0');
    const size_t integerEnd = at;
    while (at < n && !EndsToken(bytes[at])) ++at;
    const std::string_view text = data_.substr(first, at - first);
    pos_ = at;
    hasInteger_ = false;

    size_t i = integerEnd - first;
    if (i == text.size() && digits > 0) {
        if (digits <= 18) {
            hasInteger_ = true;
            integer_ = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        }
        return ContentToken::Integer;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
        if (i == text.size() && digits > 0) return ContentToken::Real;
    }
    if (text == "true" || text == "false") return ContentToken::Bool;
    if (text == "null") return ContentToken::Null;
    return ContentToken::Word;
}

}  // namespace pdfengine
