#include "pdfengine/content/content_lexer.h"

#include <array>

namespace pdfengine {

namespace {

using lexer_tables::EndsWord;
using lexer_tables::kSpace;
using lexer_tables::kZero;

// The values of hexadecimal digits; whitespace is kHexSpace, every other byte kHexOther.
constexpr uint8_t kHexSpace = 16;
constexpr uint8_t kHexOther = 17;
constexpr std::array<uint8_t, 256> MakeHexDigits() {
    std::array<uint8_t, 256> digits{};
    for (unsigned c = 0; c < 256; ++c) {
        const uint8_t byteClass = lexer_tables::kClasses[c];
        digits[c] = byteClass == kSpace || byteClass == kZero ? kHexSpace : kHexOther;
    }
    for (unsigned c = 0; c < 10; ++c) digits['0' + c] = static_cast<uint8_t>(c);
    for (unsigned c = 0; c < 6; ++c) digits['a' + c] = digits['A' + c] = static_cast<uint8_t>(10 + c);
    return digits;
}
constexpr std::array<uint8_t, 256> kHexDigits = MakeHexDigits();

// The value of a hexadecimal digit, or -1.
inline int HexValue(char c) {
    const uint8_t value = kHexDigits[static_cast<unsigned char>(c)];
    return value < 16 ? value : -1;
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
    // First the end (the > or the bad byte that ends the token) and the number of digits, then the value
    // written in place.
    size_t end = pos_ + 1;
    size_t digits = 0;
    for (; end < n; ++end) {
        const uint8_t value = kHexDigits[static_cast<unsigned char>(data_[end])];
        if (value < 16) {
            ++digits;
        } else if (value != kHexSpace) {
            break;
        }
    }
    if (end >= n) {
        pos_ = n;
        return ContentToken::Bad;
    }
    if (data_[end] != '>') {
        pos_ = end + 1;  // the bad byte belongs to the bad token
        return ContentToken::Bad;
    }
    // decoded_ serves as a buffer here that only grows: its size is not the value's.
    const size_t valueLength = (digits + 1) / 2;
    if (decoded_.size() < valueLength) decoded_.resize(valueLength);
    char* out = decoded_.data();
    const auto* const first = reinterpret_cast<const unsigned char*>(data_.data()) + pos_ + 1;
    const size_t length = end - pos_ - 1;
    // An odd last digit is followed by 0.
    if (digits == length) {
        // Digits only, as most hexadecimal strings are: two a byte.
        for (size_t i = 0; i + 1 < digits; i += 2)
            *out++ = static_cast<char>(kHexDigits[first[i]] << 4 | kHexDigits[first[i + 1]]);
        if (digits % 2 != 0) *out = static_cast<char>(kHexDigits[first[digits - 1]] << 4);
    } else {
        int high = -1;
        for (size_t i = 0; i < length; ++i) {
            const uint8_t value = kHexDigits[first[i]];
            if (value >= 16) continue;
            if (high < 0) {
                high = value;
            } else {
                *out++ = static_cast<char>(high << 4 | value);
                high = -1;
            }
        }
        if (high >= 0) *out = static_cast<char>(high << 4);
    }
    value_ = std::string_view(decoded_.data(), valueLength);
    valueInData_ = false;
    pos_ = end + 1;
    return ContentToken::String;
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

// Whether a word of four letters or more is a boolean, null or an operator.
ContentToken ContentLexer::WordKind(std::size_t at, std::size_t end) const {
    const std::string_view text = data_.substr(at, end - at);
    if (text == "true" || text == "false") return ContentToken::Bool;
    if (text == "null") return ContentToken::Null;
    return ContentToken::Word;
}

}  // namespace pdfengine
