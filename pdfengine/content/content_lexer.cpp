#include "pdfengine/content/content_lexer.h"

#include <array>

namespace pdfengine {

namespace {

using lexer_tables::ClassOf;
using lexer_tables::EndsWord;
using lexer_tables::kSpace;
using lexer_tables::kZero;

inline bool IsSpace(char c) {
    return ClassOf(c) == kSpace || ClassOf(c) == kZero;
}

// The value of a hexadecimal digit, or -1.
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::size_t ContentLexer::SkipComment(std::size_t at) const {
    const size_t n = data_.size();
    while (at < n && data_[at] != '\r' && data_[at] != '\n') ++at;
    return at;
}

ContentToken ContentLexer::ReadDelimited(std::size_t at) {
    const size_t n = data_.size();
    pos_ = at;
    switch (data_[at]) {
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
            if (at + 1 < n && data_[at + 1] == '<') {
                pos_ += 2;
                return ContentToken::DictOpen;
            }
            return ReadHexString();
        case '>':
            if (at + 1 < n && data_[at + 1] == '>') {
                pos_ += 2;
                return ContentToken::DictClose;
            }
            ++pos_;
            return ContentToken::Bad;
        default:  // '/': the only delimiter left, since comments were skipped
            return ReadName();
    }
}

// A literal string from its escape or carriage return at from on, depth parentheses open.
ContentToken ContentLexer::ReadEscapedString(std::size_t at, std::size_t from, int depth) {
    const size_t n = data_.size();
    decoded_.assign(data_.data() + at + 1, from - at - 1);
    valueInData_ = false;
    at = from;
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
            valueInData_ = false;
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
    while (at < n && !EndsWord(data_[at]) && data_[at] != '#') ++at;
    if (at >= n || data_[at] != '#') {
        value_ = data_.substr(pos_, at - pos_);
        valueInData_ = true;
        pos_ = at;
        return ContentToken::Name;
    }
    decoded_.assign(data_.data() + pos_, at - pos_);
    bool bad = false;
    while (at < n && !EndsWord(data_[at])) {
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
    valueInData_ = false;
    pos_ = at;
    return bad ? ContentToken::Bad : ContentToken::Name;
}

// A word that does not start like a number: an operator, a boolean or null.
ContentToken ContentLexer::ReadWord(std::size_t at) {
    const size_t n = data_.size();
    size_t end = at + 1;
    while (end < n && !EndsWord(data_[end])) ++end;
    pos_ = end;
    const std::string_view text = data_.substr(at, end - at);
    if (text == "true" || text == "false") return ContentToken::Bool;
    if (text == "null") return ContentToken::Null;
    return ContentToken::Word;
}

}  // namespace pdfengine
