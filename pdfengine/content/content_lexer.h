// Splits content bytes into the tokens of ISO 32000-1 7.2 exactly as qpdf's tokenizer does, damage
// included (stray bytes, unterminated strings, bad hexadecimal, names with a stray #), without creating
// objects: the reader of operators (content_operators) builds its operands from these tokens.
#pragma once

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

class ContentLexer {
  public:
    explicit ContentLexer(std::string_view data) : data_(data) {}

    // Reads the token after the whitespace and comments at the current position.
    ContentToken Next();

    // Where the last token's bytes are: [TokenStart(), TokenEnd()); the position is then TokenEnd().
    std::size_t TokenStart() const { return start_; }
    std::size_t TokenEnd() const { return pos_; }
    // The last token's bytes as written (words and numbers are used as written).
    std::string_view Text() const { return data_.substr(start_, pos_ - start_); }
    // The value of the last String (its bytes, escapes resolved) or Name (with its slash, # escapes
    // resolved; a stray # becomes a zero byte, as qpdf keeps it). Valid until the next call of Next.
    std::string_view Value() const { return value_; }
    // Whether Value() lies in the data (and so stays valid as long as the data does).
    bool ValueInData() const { return value_.data() != decoded_.data(); }
    // The value of the last Integer when it has at most 18 digits (none can overflow), read as it was
    // classified; longer integers are left to the reader.
    bool HasIntegerValue() const { return hasInteger_; }
    long long IntegerValue() const { return integer_; }

    std::size_t Position() const { return pos_; }
    void SetPosition(std::size_t position) { pos_ = position < data_.size() ? position : data_.size(); }
    std::string_view Data() const { return data_; }

  private:
    ContentToken ReadLiteralString();
    ContentToken ReadHexString();
    ContentToken ReadName();
    ContentToken ReadWord();

    std::string_view data_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;
    std::string_view value_;
    std::string decoded_;  // the value when it differs from the bytes as written
    long long integer_ = 0;
    bool hasInteger_ = false;
};

}  // namespace pdfengine
