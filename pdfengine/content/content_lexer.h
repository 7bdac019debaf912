// Splits content bytes into the tokens of ISO 32000-1 7.2 exactly as qpdf's tokenizer does, damage
// included (stray bytes, unterminated strings, bad hexadecimal, names with a stray #), without creating
// objects: the reader of operators (content_operators) builds its operands from these tokens.
// The tokens real contents are made of (numbers, plain strings, operators) are read inline, since the
// reader asks for every one; escapes, hexadecimal strings, names and comments are read out of line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdfengine {

enum class ContentToken : uint8_t {
    End,         // no token left (only whitespace and comments)
    Bad,         // bytes no token can be made of: a stray ) or >, bad hexadecimal, a name with #00, EOF
                 // inside a string
    ArrayOpen,   // [
    ArrayClose,  // ]
    DictOpen,    // <<
    DictClose,   // >>
    Brace,       // { or }
    Bool,        // true, false
    Null,        // null
    Integer,     // [+-]digits
    Real,        // [+-]digits.digits, with either side of the point allowed empty but not both
    Name,        // /name
    String,      // (literal) or <hexadecimal>
    Word,        // anything else up to a delimiter: an operator
};

namespace lexer_tables {

// Every byte's part in a token. Bytes of kSpace and above end a word.
enum ByteClass : uint8_t {
    kRegular = 0,      // part of a word
    kNumberStart = 1,  // a digit, + - or . : part of a word that may be a number
    kSpace = 2,        // whitespace as qpdf reads it (also vertical tab)
    kZero = 3,         // the zero byte: whitespace too, and the byte that follows the data
    kStringOpen = 4,   // (
    kComment = 5,      // %
    kDelimiter = 6,    // the other delimiters of ISO 32000-1 7.2.2
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' '}) classes[c] = kSpace;
    classes[0] = kZero;
    for (unsigned char c : {')', '<', '>', '[', ']', '{', '}', '/'}) classes[c] = kDelimiter;
    classes['('] = kStringOpen;
    classes['%'] = kComment;
    for (unsigned char c = '0'; c <= '9'; ++c) classes[c] = kNumberStart;
    for (unsigned char c : {'+', '-', '.'}) classes[c] = kNumberStart;
    return classes;
}
inline constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// The bytes a literal string's value may differ at: escapes, ends of line, and the parentheses; and the
// zero byte, which may be the one after the data.
constexpr std::array<bool, 256> MakeStringSpecials() {
    std::array<bool, 256> specials{};
    for (unsigned char c : {'\\', '\r', '(', ')', '\0'}) specials[c] = true;
    return specials;
}
inline constexpr std::array<bool, 256> kStringSpecials = MakeStringSpecials();

// 10^k for the k a double holds exactly.
constexpr std::array<double, 23> MakePowersOfTen() {
    std::array<double, 23> powers{};
    double power = 1;
    for (double& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}
inline constexpr std::array<double, 23> kPowersOfTen = MakePowersOfTen();

inline uint8_t ClassOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}
inline bool EndsWord(char c) {
    return ClassOf(c) >= kSpace;
}
// The value of a decimal digit; 10 or more for any other byte.
inline unsigned DigitValue(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

}  // namespace lexer_tables

class ContentLexer {
  public:
    // The byte after the data (a std::string's terminating zero) ends the hot loops without a bound check.
    explicit ContentLexer(const std::string& data) : data_(data) {}

    // Reads the token after the whitespace and comments at the current position.
    ContentToken Next();

    // Where the last token's bytes are: [TokenStart(), TokenEnd()); the position is then TokenEnd().
    std::size_t TokenStart() const { return start_; }
    std::size_t TokenEnd() const { return pos_; }
    // The last token's bytes as written (words and numbers are used as written).
    std::string_view Text() const { return {data_.data() + start_, pos_ - start_}; }
    // The value of the last String (its bytes, escapes resolved) or Name (with its slash, # escapes
    // resolved; a stray # becomes a zero byte, as qpdf keeps it). Valid until the next call of Next.
    std::string_view Value() const { return value_; }
    // Whether Value() lies in the data (and so stays valid as long as the data does).
    bool ValueInData() const { return valueInData_; }
    // The value of the last Integer or Real when the lexer could read it exactly as it was classified
    // (integers of at most 18 digits, which cannot overflow, and decimals of at most 19 digits whose
    // digits make an integer a double holds exactly, read as that integer over a power of ten: one
    // correctly rounded division). Other numbers are left to the reader.
    bool HasNumberValue() const { return hasNumber_; }
    double NumberValue() const { return number_; }

    std::size_t Position() const { return pos_; }
    void SetPosition(std::size_t position) { pos_ = position < data_.size() ? position : data_.size(); }
    std::string_view Data() const { return data_; }

  private:
    ContentToken ReadNumberOrWord(std::size_t at);
    ContentToken ReadWord(std::size_t at);
    ContentToken ReadLiteralString(std::size_t at);
    ContentToken ReadDelimited(std::size_t at);
    // Out of line: the rare tokens.
    ContentToken ReadEscapedString(std::size_t at, std::size_t from, int depth);
    ContentToken ReadHexString();
    ContentToken ReadName();
    ContentToken WordKind(std::size_t at, std::size_t end) const;
    std::size_t SkipComment(std::size_t at) const;

    std::string_view data_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;
    std::string_view value_;
    std::string decoded_;  // the value when it differs from the bytes as written
    double number_ = 0;
    bool hasNumber_ = false;
    bool valueInData_ = false;
};

inline ContentToken ContentLexer::Next() {
    using namespace lexer_tables;
    const char* const bytes = data_.data();
    std::size_t at = pos_;
    // Whitespace and comments; a comment runs to the end of its line. Numbers and strings, most of any
    // content, are tested for first.
    for (;; ++at) {
        uint8_t byteClass = ClassOf(bytes[at]);
        while (byteClass == kSpace) byteClass = ClassOf(bytes[++at]);
        if (byteClass == kNumberStart) [[likely]] {
            start_ = at;
            return ReadNumberOrWord(at);
        }
        if (byteClass == kStringOpen) {
            start_ = at;
            return ReadLiteralString(at);
        }
        switch (byteClass) {
            case kRegular:
                start_ = at;
                return ReadWord(at);
            case kZero:
                if (at < data_.size()) continue;
                start_ = pos_ = at;
                return ContentToken::End;
            case kComment:
                at = SkipComment(at) - 1;
                continue;
            default:
                start_ = at;
                return ReadDelimited(at);
        }
    }
}

inline ContentToken ContentLexer::ReadNumberOrWord(std::size_t at) {
    using namespace lexer_tables;
    const char* const bytes = data_.data();
    // [+-]? (digits+ (. digits*)? | . digits+), the digits summed as they are read.
    std::size_t p = at;
    const bool negative = bytes[p] == '-';
    if (negative || bytes[p] == '+') ++p;
    const std::size_t integerStart = p;
    uint64_t digitsValue = 0;
    for (unsigned digit; (digit = DigitValue(bytes[p])) < 10; ++p) digitsValue = digitsValue * 10 + digit;
    const std::size_t integerDigits = p - integerStart;
    if (EndsWord(bytes[p])) {
        pos_ = p;
        if (integerDigits == 0) return ContentToken::Word;  // a lone sign
        hasNumber_ = integerDigits <= 18;
        // Negated as unsigned (defined for any digits; the value counts only up to 18 of them), and -0 is 0.
        number_ = static_cast<double>(static_cast<long long>(negative ? 0 - digitsValue : digitsValue));
        return ContentToken::Integer;
    }
    if (bytes[p] == '.') {
        const std::size_t fractionStart = ++p;
        for (unsigned digit; (digit = DigitValue(bytes[p])) < 10; ++p) digitsValue = digitsValue * 10 + digit;
        const std::size_t fractionDigits = p - fractionStart;
        if (EndsWord(bytes[p]) && integerDigits + fractionDigits > 0) {
            pos_ = p;
            // Exact when no digit was lost (19 digits cannot overflow) and both the digits' value and the
            // power of ten are doubles exactly.
            hasNumber_ = integerDigits + fractionDigits <= 19 && digitsValue <= (uint64_t{1} << 53) &&
                         fractionDigits < kPowersOfTen.size();
            if (hasNumber_) {
                const double magnitude = static_cast<double>(digitsValue) / kPowersOfTen[fractionDigits];
                number_ = negative ? -magnitude : magnitude;
            }
            return ContentToken::Real;
        }
    }
    // Not a number after all (1.2.3, 1e5, -x): a word.
    while (!EndsWord(bytes[p])) ++p;
    pos_ = p;
    return ContentToken::Word;
}

// A word that does not start like a number: an operator, a boolean or null.
inline ContentToken ContentLexer::ReadWord(std::size_t at) {
    const char* const bytes = data_.data();
    std::size_t end = at + 1;
    while (!lexer_tables::EndsWord(bytes[end])) ++end;
    pos_ = end;
    // Operators have at most three letters; true, false and null are told apart out of line.
    return end - at < 4 ? ContentToken::Word : WordKind(at, end);
}

inline ContentToken ContentLexer::ReadLiteralString(std::size_t at) {
    using namespace lexer_tables;
    const char* const bytes = data_.data();
    const std::size_t n = data_.size();
    // Most strings hold neither escapes nor carriage returns: their value is their bytes.
    std::size_t p = at + 1;
    int depth = 1;
    for (;; ++p) {
        const char c = bytes[p];
        if (!kStringSpecials[static_cast<unsigned char>(c)]) [[likely]]
            continue;
        if (c == ')') {
            if (--depth == 0) {
                value_ = std::string_view(bytes + at + 1, p - at - 1);
                valueInData_ = true;
                pos_ = p + 1;
                return ContentToken::String;
            }
        } else if (c == '(') {
            ++depth;
        } else if (c != '\0' || p >= n) {
            break;  // an escape, a carriage return, or the end of the data
        }
    }
    return ReadEscapedString(at, p, depth);
}

}  // namespace pdfengine
