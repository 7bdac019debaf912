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

// What the bytes from a number's first byte (a digit, + - or .) are: [+-]? (digits+ (. digits*)? | . digits+)
// up to a byte that ends a word is an Integer or a Real, ending at end; anything else a Word, of which end
// is only where the number gave up. exact and value: as HasNumberValue and NumberValue.
struct ScannedNumber {
    ContentToken kind;
    std::size_t end;
    bool exact;
    double value;
};
inline ScannedNumber ScanNumber(const char* bytes, std::size_t at) {
    // The digits summed as they are read.
    std::size_t p = at;
    const bool negative = bytes[p] == '-';
    if (negative || bytes[p] == '+') ++p;
    const std::size_t integerStart = p;
    uint64_t digitsValue = 0;
    for (unsigned digit; (digit = DigitValue(bytes[p])) < 10; ++p) digitsValue = digitsValue * 10 + digit;
    const std::size_t integerDigits = p - integerStart;
    if (EndsWord(bytes[p])) {
        if (integerDigits == 0) return {ContentToken::Word, p, false, 0};  // a lone sign
        // Negated as unsigned (defined for any digits; the value counts only up to 18 of them), and -0 is 0.
        return {ContentToken::Integer, p, integerDigits <= 18,
                static_cast<double>(static_cast<long long>(negative ? 0 - digitsValue : digitsValue))};
    }
    if (bytes[p] == '.') {
        const std::size_t fractionStart = ++p;
        for (unsigned digit; (digit = DigitValue(bytes[p])) < 10; ++p) digitsValue = digitsValue * 10 + digit;
        const std::size_t fractionDigits = p - fractionStart;
        if (EndsWord(bytes[p]) && integerDigits + fractionDigits > 0) {
            // Exact when no digit was lost (19 digits cannot overflow) and both the digits' value and the
            // power of ten are doubles exactly.
            const bool exact = integerDigits + fractionDigits <= 19 && digitsValue <= (uint64_t{1} << 53) &&
                               fractionDigits < kPowersOfTen.size();
            if (!exact) return {ContentToken::Real, p, false, 0};
            const double magnitude = static_cast<double>(digitsValue) / kPowersOfTen[fractionDigits];
            return {ContentToken::Real, p, true, negative ? -magnitude : magnitude};
        }
    }
    return {ContentToken::Word, p, false, 0};  // not a number after all (1.2.3, 1e5, -x)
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

    // Reads the elements of an array (from after its [ or an element of it) up to its ] while they are
    // strings whose value is their bytes and numbers read exactly (what Next gives as a String with
    // ValueInData, and as an Integer or Real with HasNumberValue), each given to elements.String(value),
    // which may return false to stop, or elements.Number(value): the bulk of real contents' arrays
    // ([(Wo)80(rd)] TJ), read in one loop. True when it read the ] (the last token then); false at any
    // other element (a string with escapes, a comment, ...), or a string String refused, with the position
    // at its start.
    template <typename Elements>
    bool ReadPlainArray(Elements& elements);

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
    const ScannedNumber number = ScanNumber(data_.data(), at);
    if (number.kind != ContentToken::Word) [[likely]] {
        pos_ = number.end;
        hasNumber_ = number.exact;
        if (number.exact || number.kind == ContentToken::Integer) number_ = number.value;
        return number.kind;
    }
    const char* const bytes = data_.data();
    std::size_t p = number.end;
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

template <typename Elements>
bool ContentLexer::ReadPlainArray(Elements& elements) {
    using namespace lexer_tables;
    const char* const bytes = data_.data();
    std::size_t p = pos_;
    for (;;) {
        uint8_t byteClass = ClassOf(bytes[p]);
        while (byteClass == kSpace) byteClass = ClassOf(bytes[++p]);
        if (byteClass == kStringOpen) {
            // As ReadLiteralString reads a string without escapes or carriage returns.
            std::size_t end = p + 1;
            for (int depth = 1;; ++end) {
                const char c = bytes[end];
                if (!kStringSpecials[static_cast<unsigned char>(c)]) [[likely]]
                    continue;
                if (c == ')') {
                    if (--depth == 0) break;
                } else if (c == '(') {
                    ++depth;
                } else {
                    pos_ = p;  // an escape, a carriage return, a zero byte or the end of the data
                    return false;
                }
            }
            if (!elements.String(std::string_view(bytes + p + 1, end - p - 1))) {
                pos_ = p;
                return false;
            }
            p = end + 1;
            continue;
        }
        if (byteClass == kNumberStart) {
            const ScannedNumber number = ScanNumber(bytes, p);
            if (number.kind == ContentToken::Word || !number.exact) {
                pos_ = p;
                return false;
            }
            elements.Number(number.value);
            p = number.end;
            continue;
        }
        if (bytes[p] != ']') {
            pos_ = p;
            return false;
        }
        start_ = p;
        pos_ = p + 1;
        return true;
    }
}

}  // namespace pdfengine
