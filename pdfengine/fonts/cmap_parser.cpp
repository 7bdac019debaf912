/*
 * Turns the program text of a CMap into tables and answers from them how long the next code is,
 * which CID or text a code has, and which code a text has. Parse runs a CMapBuilder, which pulls
 * tokens from a Tokenizer and passes that same Tokenizer to a section reader at each begin
 * keyword; the reader returns at the section's end. An entry whose codes are malformed is skipped
 * and reading goes on. Maps named by usecmap stay separate objects, asked after the map's own
 * entries. The byte length is part of a code's identity: <41> and <0041> are different codes.
 */
#include "pdfengine/fonts/cmap_parser.h"

#include <algorithm>
#include <cstring>

#include "pdfengine/fonts/glyph_list.h"
#include "pdfengine/limits.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

enum class TokenType { End, Number, Hex, String, Name, ArrayOpen, ArrayClose, Keyword, Other };

struct Token {
    // End is the default, so a token that was never filled in reads as the end of the input.
    TokenType type = TokenType::End;
    std::string text;  // bytes of hex and literal strings, name without '/', keyword, number text
};

bool IsWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool IsDelimiter(char c) {
    // strchr also finds the terminating zero, so '\0' counts as a delimiter here; the tokenizer
    // tests IsWhite first, which takes it as white space.
    return std::strchr("()<>[]{}/%", c) != nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The PostScript subset that CMaps use.
class Tokenizer {
  public:
    // Only a view is kept: the text must outlive the tokenizer.
    explicit Tokenizer(std::string_view text) : text_(text) {}

    // Every branch moves pos_ on by at least one character, so reading ends on any input. The
    // two-character tests come first, as "<<" would otherwise start a hex string. Once the text is
    // used up, each further call returns End.
    Token Next() {
        SkipWhiteAndComments();
        Token token;
        if (pos_ >= text_.size()) return token;
        const char c = text_[pos_];
        if (c == '<' && Peek(1) == '<') {
            pos_ += 2;
            token.type = TokenType::Other;
        } else if (c == '>' && Peek(1) == '>') {
            pos_ += 2;
            token.type = TokenType::Other;
        } else if (c == '<') {
            token.type = TokenType::Hex;
            token.text = ReadHex();
        } else if (c == '(') {
            token.type = TokenType::String;
            token.text = ReadLiteral();
        } else if (c == '[') {
            ++pos_;
            token.type = TokenType::ArrayOpen;
        } else if (c == ']') {
            ++pos_;
            token.type = TokenType::ArrayClose;
        } else if (c == '/') {
            ++pos_;
            token.type = TokenType::Name;
            token.text = ReadRegular();
        } else if (IsDelimiter(c)) {
            ++pos_;
            token.type = TokenType::Other;
        } else {
            token.text = ReadRegular();
            // At least one digit is required, so a lone "-" or "." is a keyword.
            const bool numeric = !token.text.empty() &&
                                 token.text.find_first_not_of("+-.0123456789") == std::string::npos &&
                                 token.text.find_first_of("0123456789") != std::string::npos;
            token.type = numeric ? TokenType::Number : TokenType::Keyword;
        }
        return token;
    }

  private:
    char Peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    void SkipWhiteAndComments() {
        while (pos_ < text_.size()) {
            if (IsWhite(text_[pos_])) {
                ++pos_;
            } else if (text_[pos_] == '%') {
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
            } else {
                break;
            }
        }
    }

    std::string ReadRegular() {
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsWhite(text_[pos_]) && !IsDelimiter(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string ReadHex() {
        ++pos_;  // '<'
        std::string bytes;
        int pending = -1;
        // <41 4> gives 0x41 from the first two digits, then 0x40 from the 4 left in pending. A
        // string that is never closed ends with the input.
        while (pos_ < text_.size() && text_[pos_] != '>') {
            const int digit = HexValue(text_[pos_++]);
            if (digit < 0) continue;  // white space, or junk a lenient reader skips
            if (pending < 0) {
                pending = digit;
            } else {
                bytes.push_back(static_cast<char>(pending * 16 + digit));
                pending = -1;
            }
        }
        if (pending >= 0) bytes.push_back(static_cast<char>(pending * 16));  // odd digit count: pad with 0
        if (pos_ < text_.size()) ++pos_;                                     // '>'
        return bytes;
    }

    std::string ReadLiteral() {
        ++pos_;  // '('
        std::string bytes;
        // Parentheses nest unescaped, so (a(b)c) yields a(b)c; only the one that brings depth to 0
        // ends the string and is not stored.
        int depth = 1;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '\\' && pos_ < text_.size()) {
                c = text_[pos_++];
                if (c >= '0' && c <= '7') {
                    // Up to three octal digits: \101 goes 1, 8, 65 and gives "A". The cast keeps
                    // the low eight bits of a larger value.
                    int value = c - '0';
                    for (int i = 0; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                         ++i)
                        value = value * 8 + (text_[pos_++] - '0');
                    bytes.push_back(static_cast<char>(value));
                    continue;
                }
                switch (c) {
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case 'b':
                        c = '\b';
                        break;
                    case 'f':
                        c = '\f';
                        break;
                    // Any other escaped character stands for itself. Since it is stored here, \(
                    // and \) never reach the depth count below.
                    default:
                        break;
                }
                bytes.push_back(c);
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) break;
            bytes.push_back(c);
        }
        return bytes;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// A code as written in a CMap: 1 to 4 bytes, big-endian.
bool CodeOf(const Token& token, uint32_t& code, int& byteCount) {
    if ((token.type != TokenType::Hex && token.type != TokenType::String) || token.text.empty() ||
        token.text.size() > 4)
        return false;
    // The outputs are written only on success; callers that leave them uninitialized must test the
    // result first. <8140> goes 0x81, then 0x8140, with byteCount 2.
    code = 0;
    for (unsigned char byte : token.text) code = (code << 8) | byte;
    byteCount = static_cast<int>(token.text.size());
    return true;
}

bool NumberOf(const Token& token, uint32_t& value) {
    if (token.type != TokenType::Number) return false;
    try {
        const double number = std::stod(token.text);
        // Checked before the cast, because converting a double outside the range of uint32_t is
        // undefined. A fraction is cut off: 3.7 becomes 3.
        if (!(number >= 0 && number <= 4294967295.0)) return false;
        value = static_cast<uint32_t>(number);
        return true;
    } catch (...) {
        // std::stod throws for text such as "+-1" and for numbers too large for a double; both
        // count as no number.
        return false;
    }
}

// Destination of a bfchar or bfrange: UTF-16BE bytes (a last odd byte counts as a unit of its own), or a
// glyph name.
std::u16string TextOf(const Token& token) {
    std::u16string text;
    if (token.type == TokenType::Name) return GlyphNameToUnicode(token.text);
    // Any other token gives an empty text, which the callers store like any other destination.
    if (token.type != TokenType::Hex && token.type != TokenType::String) return text;
    const std::string& bytes = token.text;
    size_t i = 0;
    // <00660069> gives the two units of "fi", while the single byte of <41> falls to the line
    // after the loop and gives U+0041.
    for (; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1])));
    if (i < bytes.size()) text.push_back(static_cast<unsigned char>(bytes[i]));
    return text;
}

// A code mapped to one C0 white-space character (tab, line feed, vertical tab, form feed, carriage return)
// draws a blank glyph that readers show as a word space: some producers map their space glyph to U+0009.
std::u16string WhitespaceAsSpace(std::u16string text) {
    if (text.size() == 1 && text[0] >= 0x09 && text[0] <= 0x0D) text[0] = u' ';
    return text;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// first with its last character moved on by offset (a surrogate pair counts as one character).
std::u16string Increment(const std::u16string& first, uint32_t offset) {
    std::u16string text = first;
    if (text.empty() || offset == 0) return text;
    // For D83D DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. With offset 1 both units
    // are replaced by those of U+1F601; adding to the low unit alone could run out of the
    // surrogate range.
    if (text.size() >= 2 && IsLowSurrogate(text.back()) && IsHighSurrogate(text[text.size() - 2])) {
        const uint32_t cp =
            0x10000 + ((uint32_t(text[text.size() - 2]) - 0xD800) << 10) + (uint32_t(text.back()) - 0xDC00);
        text.resize(text.size() - 2);
        AppendUtf16(cp + offset, text);
        return text;
    }
    // The whole unit counts up, not just its low byte: U+00FF moved on by 1 is U+0100. Units
    // before the last one stay, so "fi" with offset 2 becomes "fk".
    const uint32_t cp = uint32_t(text.back()) + offset;
    text.pop_back();
    // A single code unit moved into the surrogates stays a code unit, as the CMap's range gives it.
    if (cp < 0x10000)
        text.push_back(static_cast<char16_t>(cp));
    else
        AppendUtf16(cp, text);
    return text;
}

}  // namespace

// Fills a CMap from the token stream of its program.
class CMapBuilder {
  public:
    // map and resolve are held by reference, so a builder must not outlive the Parse call that
    // makes it.
    CMapBuilder(CMap& map, const CMap::Resolver& resolve, int depth)
        : map_(map), resolve_(resolve), depth_(depth) {}

    void Run(std::string_view program) {
        Tokenizer tokens(program);
        // In PostScript the operands come before the operator, so the last two tokens are kept:
        // "/Name usecmap" needs one, "/WMode 1 def" needs both.
        Token previous, beforePrevious;
        for (Token token = tokens.Next(); token.type != TokenType::End; token = tokens.Next()) {
            if (token.type == TokenType::Keyword) {
                const std::string& word = token.text;
                if (word == "begincodespacerange") {
                    ReadCodespaces(tokens);
                } else if (word == "begincidchar") {
                    ReadCidChars(tokens);
                } else if (word == "begincidrange") {
                    ReadCidRanges(tokens);
                } else if (word == "beginbfchar") {
                    ReadBfChars(tokens);
                } else if (word == "beginbfrange") {
                    ReadBfRanges(tokens);
                } else if (word == "usecmap" && previous.type == TokenType::Name) {
                    UseCMap(previous.text);
                } else if (word == "def" && beforePrevious.type == TokenType::Name &&
                           beforePrevious.text == "WMode") {
                    uint32_t mode = 0;
                    // A value other than 1 sets 0; an operand that is no number from 0 up leaves
                    // the mode as it was.
                    if (NumberOf(previous, mode)) map_.wmode_ = mode == 1 ? 1 : 0;
                }
            }
            // The order matters: previous must be handed on before token overwrites it.
            beforePrevious = std::move(previous);
            previous = std::move(token);
        }
    }

  private:
    // Any keyword beginning with "end" closes a section, whichever section it names, and so does
    // the end of the input. The readers therefore cannot loop forever on a section that was never
    // closed.
    static bool IsEnd(const Token& token) {
        return token.type == TokenType::End ||
               (token.type == TokenType::Keyword && token.text.rfind("end", 0) == 0);
    }

    void ReadCodespaces(Tokenizer& tokens) {
        for (;;) {
            Token low = tokens.Next();
            if (IsEnd(low)) return;
            Token high = tokens.Next();
            if (IsEnd(high)) return;
            // Both tokens are already consumed here, so skipping a bad pair keeps the following
            // pairs in step.
            if (low.type != TokenType::Hex || high.type != TokenType::Hex ||
                low.text.size() != high.text.size() || low.text.empty() || low.text.size() > 4)
                continue;
            CMap::CodespaceRange range{static_cast<int>(low.text.size()), {}, {}};
            for (size_t i = 0; i < low.text.size(); ++i) {
                range.low[i] = static_cast<uint8_t>(low.text[i]);
                range.high[i] = static_cast<uint8_t>(high.text[i]);
            }
            // Beyond the limit pairs are still read but not stored, so the section is followed to
            // its end.
            if (map_.codespaces_.size() < kMaxCMapCodespaces) map_.codespaces_.push_back(range);
        }
    }

    void ReadCidChars(Tokenizer& tokens) {
        for (;;) {
            Token source = tokens.Next();
            if (IsEnd(source)) return;
            Token cid = tokens.Next();
            if (IsEnd(cid)) return;
            uint32_t code, value;
            int byteCount;
            // The && order guards code, byteCount and value, which are unset until these calls
            // succeed. A code given twice keeps the later CID.
            if (CodeOf(source, code, byteCount) && NumberOf(cid, value))
                if (Room()) map_.cidChars_[CMap::Key(code, byteCount)] = value;
        }
    }

    void ReadCidRanges(Tokenizer& tokens) {
        for (;;) {
            Token low = tokens.Next();
            if (IsEnd(low)) return;
            Token high = tokens.Next();
            if (IsEnd(high)) return;
            Token cid = tokens.Next();
            if (IsEnd(cid)) return;
            uint32_t lowCode, highCode, first;
            int lowBytes, highBytes;
            // A reversed range is dropped, since the lookup subtracts low from the code. The
            // stored length is that of the low code.
            if (CodeOf(low, lowCode, lowBytes) && CodeOf(high, highCode, highBytes) && NumberOf(cid, first) &&
                lowCode <= highCode)
                if (Room()) map_.cidRanges_.push_back({lowBytes, lowCode, highCode, first});
        }
    }

    void ReadBfChars(Tokenizer& tokens) {
        for (;;) {
            Token source = tokens.Next();
            if (IsEnd(source)) return;
            Token target = tokens.Next();
            if (IsEnd(target)) return;
            uint32_t code;
            int byteCount;
            if (CodeOf(source, code, byteCount))
                map_.unicodeChars_[CMap::Key(code, byteCount)] = WhitespaceAsSpace(TextOf(target));
        }
    }

    void ReadBfRanges(Tokenizer& tokens) {
        for (;;) {
            Token low = tokens.Next();
            if (IsEnd(low)) return;
            Token high = tokens.Next();
            if (IsEnd(high)) return;
            Token target = tokens.Next();
            if (IsEnd(target)) return;
            uint32_t lowCode = 0, highCode = 0;
            int lowBytes = 0, highBytes = 0;
            // Not acted on yet: even for a bad range an array destination must be read to its end,
            // or its items would be taken for the next range.
            const bool valid =
                CodeOf(low, lowCode, lowBytes) && CodeOf(high, highCode, highBytes) && lowCode <= highCode;
            if (target.type == TokenType::ArrayOpen) {
                // One destination per code, as many as the array holds.
                uint32_t code = lowCode;
                for (Token item = tokens.Next(); item.type != TokenType::ArrayClose; item = tokens.Next()) {
                    // An array left open is ended by the section's end keyword, which ends the
                    // section too.
                    if (IsEnd(item)) return;
                    // <01> <03> [<0041> <0042> <0043>] maps 01 to A, 02 to B and 03 to C. Items
                    // past the high code are read and ignored; codes without an item get no entry.
                    if (valid && code <= highCode)
                        map_.unicodeChars_[CMap::Key(code, lowBytes)] = WhitespaceAsSpace(TextOf(item));
                    ++code;
                }
            } else if (valid && lowCode == highCode) {
                // Stored as a single character entry, so it replaces an earlier entry for the code
                // and is found by key before any range is searched.
                map_.unicodeChars_[CMap::Key(lowCode, lowBytes)] = WhitespaceAsSpace(TextOf(target));
            } else if (valid && Room()) {
                // Only the first text is kept, and UnicodeExact counts up from it, so a range
                // takes one entry however wide it is.
                map_.unicodeRanges_.push_back({lowBytes, lowCode, highCode, TextOf(target)});
            }
        }
    }

    bool Room() const { return map_.EntryCount() < kMaxCMapEntries; }

    void UseCMap(const std::string& name) {
        // Each usecmap counts, found or not: repeating one thousands of times costs no more than a few.
        if (!resolve_ || depth_ >= kMaxCMapUseDepth || ++uses_ > kMaxCMapUses) return;
        // The raised depth stops nesting, and maps that use each other, only if a resolver that
        // parses the named map passes it on to Parse.
        if (std::shared_ptr<const CMap> base = resolve_(name, depth_ + 1)) map_.InheritFrom(std::move(base));
    }

    CMap& map_;
    const CMap::Resolver& resolve_;
    int depth_;
    int uses_ = 0;
};

CMap CMap::Parse(std::string_view program, const Resolver& resolve, int depth) {
    CMap map;
    try {
        // The builder fills map directly, so what was read before an exception is still there to
        // return.
        CMapBuilder(map, resolve, depth).Run(program);
    } catch (...) {
        // Out of memory in a hostile map: keep what was read.
    }
    return map;
}

void CMap::InheritFrom(std::shared_ptr<const CMap> base) {
    if (!base || base.get() == this || bases_.size() >= static_cast<std::size_t>(kMaxCMapUses)) return;
    // Copied only while this map has none of its own; codespaces read after usecmap are then added
    // to the copied ones. Likewise mode 0 counts as not set and takes the base's, while a /WMode
    // that follows usecmap overrides it.
    if (codespaces_.empty()) codespaces_ = base->codespaces_;
    if (wmode_ == 0) wmode_ = base->wmode_;
    // Shared, not merged: a large base costs one pointer here, and the lookups ask it when the
    // map's own entries have no answer. The move comes last because it empties base.
    bases_.push_back(std::move(base));
}

bool CMap::HasUnicode() const {
    return !unicodeChars_.empty() || !unicodeRanges_.empty() ||
           std::any_of(bases_.begin(), bases_.end(), [](const auto& base) { return base->HasUnicode(); });
}

int CMap::CodeLength(std::string_view bytes) const {
    if (bytes.empty()) return 0;
    const int available = static_cast<int>(std::min<size_t>(bytes.size(), 4));
    // Without codespaces codes are taken as two bytes, or one when only one byte is left.
    if (codespaces_.empty()) return std::min(2, available);
    // Shorter lengths win, and each byte is held against its own bounds. With <00>-<80> and
    // <8140>-<9FFC>, the bytes 81 40 fail at length 1 and match at length 2.
    for (int length = 1; length <= available; ++length) {
        for (const CodespaceRange& range : codespaces_) {
            if (range.byteCount != length) continue;
            bool inside = true;
            for (int i = 0; i < length && inside; ++i) {
                const auto byte = static_cast<uint8_t>(bytes[i]);
                inside = byte >= range.low[i] && byte <= range.high[i];
            }
            if (inside) return length;
        }
    }
    // No full match: a range whose first byte matches says how long the code is meant to be.
    int shortest = 4;
    // With the same ranges, 81 20 matches no range in full, but 81 fits the first byte of the
    // two-byte range, so both bytes are consumed. FF 20 fits neither, and the shortest length, 1,
    // is used.
    int firstByteMatch = 0;
    for (const CodespaceRange& range : codespaces_) {
        shortest = std::min(shortest, range.byteCount);
        const auto byte = static_cast<uint8_t>(bytes[0]);
        if (byte >= range.low[0] && byte <= range.high[0] &&
            (firstByteMatch == 0 || range.byteCount < firstByteMatch))
            firstByteMatch = range.byteCount;
    }
    // Limited to the bytes at hand, so a code cut off at the end of a string does not reach past
    // it.
    return std::min(firstByteMatch ? firstByteMatch : shortest, available);
}

bool CMap::IsSingleByteCode(uint8_t byte) const {
    return std::any_of(codespaces_.begin(), codespaces_.end(), [byte](const CodespaceRange& range) {
        return range.byteCount == 1 && byte >= range.low[0] && byte <= range.high[0];
    });
}

std::optional<uint32_t> CMap::Cid(uint32_t code, int byteCount) const {
    // The newest answer wins within each step: single codes first, then the map's own ranges from
    // the last one back, then the bases from the last one back. A range 0x0100 to 0x01FF with
    // first CID 500 gives 505 for 0x0105.
    if (auto it = cidChars_.find(Key(code, byteCount)); it != cidChars_.end()) return it->second;
    for (auto it = cidRanges_.rbegin(); it != cidRanges_.rend(); ++it) {
        if (it->byteCount == byteCount && code >= it->low && code <= it->high)
            return it->firstCid + (code - it->low);
    }
    for (auto base = bases_.rbegin(); base != bases_.rend(); ++base)
        if (std::optional<uint32_t> cid = (*base)->Cid(code, byteCount)) return cid;
    return std::nullopt;
}

std::optional<std::u16string> CMap::UnicodeExact(uint32_t code, int byteCount) const {
    // Same order as Cid: a single entry beats a range even if the range came later in the program.
    if (auto it = unicodeChars_.find(Key(code, byteCount)); it != unicodeChars_.end()) return it->second;
    for (auto it = unicodeRanges_.rbegin(); it != unicodeRanges_.rend(); ++it) {
        if (it->byteCount == byteCount && code >= it->low && code <= it->high)
            return Increment(it->first, code - it->low);
    }
    for (auto base = bases_.rbegin(); base != bases_.rend(); ++base)
        if (std::optional<std::u16string> text = (*base)->UnicodeExact(code, byteCount)) return text;
    return std::nullopt;
}

std::u16string CMap::Unicode(uint32_t code, int byteCount) const {
    if (auto text = UnicodeExact(code, byteCount)) return *text;
    // Some maps write their codes with another length than the font uses: code 0x41 read as two
    // bytes still finds an entry for <41>. A length the code does not fit in is passed over, so
    // 0x0141 is not tried as one byte. The test other < 4 also avoids a shift by 32, which is
    // undefined.
    for (int other = 1; other <= 4; ++other) {
        if (other == byteCount || (other < 4 && code >= (1u << (8 * other)))) continue;
        if (auto text = UnicodeExact(code, other)) return *text;
    }
    return {};
}

std::optional<std::pair<uint32_t, int>> CMap::CodeOfText(std::u16string_view text) const {
    // The map's own entries come first, then the bases from the last one back, as in the other
    // direction.
    if (auto own = OwnCodeOfText(text)) return own;
    for (auto base = bases_.rbegin(); base != bases_.rend(); ++base)
        if (auto inherited = (*base)->CodeOfText(text)) return inherited;
    return std::nullopt;
}

std::optional<std::pair<uint32_t, int>> CMap::OwnCodeOfText(std::u16string_view text) const {
    std::optional<std::pair<uint32_t, int>> best;
    // There is no reverse index: each call walks all single entries, so callers with many texts
    // pay for the whole table each time.
    for (const auto& [key, value] : unicodeChars_) {
        if (value == text) {
            // The key holds the length above the 32 bits of the code: 0x100000041 is code 0x41 in
            // one byte. Pairs compare by code first, then by length, so the lowest code wins.
            std::pair<uint32_t, int> found{static_cast<uint32_t>(key & 0xFFFFFFFF),
                                           static_cast<int>(key >> 32)};
            if (!best || found < *best) best = found;  // deterministic whatever the hash order
        }
    }
    if (best) return best;
    for (const UnicodeRange& range : unicodeRanges_) {
        // The test for an empty first text keeps back() and size() - 1 below valid, for text as
        // well, since the sizes are equal.
        if (range.first.size() != text.size() || range.first.empty()) continue;
        if (range.first.substr(0, text.size() - 1) != text.substr(0, text.size() - 1)) continue;
        const uint32_t firstUnit = range.first.back(), wanted = text.back();
        // Only the last unit may differ. For codes 0x10 to 0x19 starting at "0", the text "5" is 5
        // units on, within the span of 9, and gives code 0x15. The first comparison keeps the
        // unsigned difference from wrapping.
        if (wanted >= firstUnit && wanted - firstUnit <= range.high - range.low)
            return std::pair<uint32_t, int>{range.low + (wanted - firstUnit), range.byteCount};
    }
    return std::nullopt;
}

}  // namespace pdfengine
