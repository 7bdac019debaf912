// ParseContentOperators: operators and their operands from the tokens of content_lexer, grouped the way
// qpdf's content parser groups them, so that damaged content gives the same operators as it always did.
#include <charconv>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <utility>
#include <vector>

#include "pdfengine/content/content_lexer.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/limits.h"

namespace pdfengine {

namespace {

// As qpdf's content parser: an operand is given up (read as null) after this many bad tokens with fewer
// than kGoodTokensToForgive good ones between them. The bounds on nesting are in limits.h.
constexpr int kMaxBadTokens = 5;
constexpr int kGoodTokensToForgive = 4;

using Kind = ContentOperand::Kind;

class OperatorReader {
  public:
    OperatorReader(const std::string& data, ContentOperatorSink& sink, size_t maxOperators,
                   std::vector<ContentOperand> storage)
        : data_(data),
          lexer_(data),
          sink_(sink),
          maxOperators_(maxOperators),
          operands_(std::move(storage)) {}

    // The operands' storage, for the next reader.
    std::vector<ContentOperand> TakeStorage() { return std::move(operands_); }
    // Whether the storage has grown (a list or a copy of bytes) since the reader took it over.
    bool StorageGrew() const { return storageGrew_; }

    ParseSummary Run() {
        for (;;) {
            const ContentToken token = lexer_.Next();
            if (token == ContentToken::End) break;
            if (token == ContentToken::Word) {
                if (!Deliver()) break;
                continue;
            }
            ContentOperand& operand = Slot(operands_, operandCount_);
            operand.offset = lexer_.TokenStart();
            if (!(token == ContentToken::ArrayOpen && ReadBySink(operand)) && !ReadOperand(token, operand, 0))
                break;
            operand.length = lexer_.TokenEnd() - operand.offset;
        }
        return summary_;
    }

  private:
    // Kept out of Slot, which runs for every token: a list grows only on the first contents a thread reads.
    [[gnu::noinline]] void GrowSlots(std::vector<ContentOperand>& list) {
        list.emplace_back();
        storageGrew_ = true;
    }

    // Reuses slot i of a list of operands, storage included.
    ContentOperand& Slot(std::vector<ContentOperand>& list, size_t& count) {
        if (count == list.size()) [[unlikely]]
            GrowSlots(list);
        ContentOperand& operand = list[count++];
        operand.kind = Kind::Other;
        operand.number = 0;
        operand.ownsBytes = false;
        operand.bytesInData = {};
        operand.offset = operand.length = 0;
        operand.itemCount = 0;
        return operand;
    }

    // An array operand the sink reads itself: an array without elements here.
    bool ReadBySink(ContentOperand& operand) {
        const size_t afterOpening = lexer_.Position();
        if (sink_.ReadArrayOperand(lexer_)) {
            operand.kind = Kind::Array;
            return true;
        }
        lexer_.SetPosition(afterOpening);
        return false;
    }

    // The last string's or name's bytes as operand's.
    void SetBytes(ContentOperand& operand) {
        if (lexer_.ValueInData()) [[likely]] {
            operand.SetBytes(lexer_.Value(), true);
            return;
        }
        const size_t capacity = operand.ownBytes.capacity();
        operand.SetBytes(lexer_.Value(), false);
        if (operand.ownBytes.capacity() != capacity) storageGrew_ = true;
    }

    // An open array or dictionary.
    struct Frame {
        bool isArray;
        ContentOperand* kept;  // where the elements go; null for dictionaries and arrays not kept
        int depth;
    };

    // The operator just read, with the operands before it; false when the parse ends.
    bool Deliver() {
        if (++operatorCount_ > maxOperators_) {
            summary_.complete = false;
            return false;
        }
        const std::string_view name = lexer_.Text();
        const size_t end = lexer_.TokenEnd();
        const size_t start = operandCount_ > 0 ? operands_.front().offset : lexer_.TokenStart();
        sink_.Operator(ContentOperator{name, {operands_.data(), operandCount_}, start, end});
        summary_.lastOperatorEnd = end;
        operandCount_ = 0;
        if (name == "ID") return ReadInlineImage();
        return true;
    }

    // A token's value as an operand (or as an element at depth > 0). False when the parse ends.
    bool ReadOperand(ContentToken token, ContentOperand& operand, int depth) {
        switch (token) {
            case ContentToken::Integer:
            case ContentToken::Real:
                operand.kind = Kind::Number;
                return ReadNumber(token, operand.number);
            case ContentToken::Name:
            case ContentToken::String:
                operand.kind = token == ContentToken::Name ? Kind::Name : Kind::String;
                SetBytes(operand);
                return true;
            case ContentToken::ArrayOpen:
            case ContentToken::DictOpen:
                return ReadContainer(token, operand, depth);
            default:  // bad tokens, stray closers and braces, booleans, null, operators inside arrays
                operand.kind = Kind::Other;
                return true;
        }
    }

    bool ReadNumber(ContentToken token, double& value) {
        if (lexer_.HasNumberValue()) [[likely]] {
            value = lexer_.NumberValue();
            return true;
        }
        std::string_view text = lexer_.Text();
        if (text.front() == '+') text.remove_prefix(1);
        if (token == ContentToken::Real) {
            value = 0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            return true;
        }
        // Longer than the lexer sums (up to 18 digits, which cannot overflow).
        long long integer = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), integer).ec != std::errc()) {
            summary_.complete = false;  // qpdf stops reading at an integer it cannot hold
            return false;
        }
        value = static_cast<double>(integer);
        return true;
    }

    // Strings, and numbers the lexer read exactly, as elements of array up to the first other token, which
    // it returns: the bulk of real contents' arrays ([(Wo)80(rd)] TJ), read here without the general
    // dispatch of ReadContainer. Each is a good token.
    ContentToken ReadPlainItems(ContentOperand& array, int& good, int& bad) {
        std::vector<ContentOperand>& items = array.items;
        const size_t first = array.itemCount;
        size_t count = first;
        size_t slots = items.size();
        ContentToken next;
        for (;;) {
            next = lexer_.Next();
            const bool isString = next == ContentToken::String;
            if (!isString &&
                !((next == ContentToken::Integer || next == ContentToken::Real) && lexer_.HasNumberValue()))
                break;
            if (count == slots) [[unlikely]] {
                GrowSlots(items);
                slots = items.size();
            }
            // As Slot resets it, but for the byte range: an element's stays 0 from its construction.
            ContentOperand& item = items[count++];
            item.itemCount = 0;
            if (isString) {
                item.kind = Kind::String;
                item.number = 0;
                SetBytes(item);
            } else {
                item.kind = Kind::Number;
                item.number = lexer_.NumberValue();
                item.ownsBytes = false;
                item.bytesInData = {};
            }
        }
        array.itemCount = count;
        // As counted token by token (each good token is one element): good only grows here, so bad is
        // forgiven once good reaches the bound.
        if (count > first && (good += static_cast<int>(count - first)) >= kGoodTokensToForgive) bad = 0;
        return next;
    }

    // An array or dictionary opened by token, up to its closing token, as qpdf's parser reads it: bad
    // tokens inside are null elements, too many of them make the whole operand null, and nesting deeper
    // than kMaxOperandNesting makes it null at the opening that goes too deep.
    bool ReadContainer(ContentToken token, ContentOperand& operand, int depth) {
        std::vector<Frame>& frames = frames_;
        frames.clear();
        auto open = [&](bool isArray, ContentOperand* target, int at) {
            ContentOperand* kept = nullptr;
            if (target) {
                target->kind = Kind::Other;
                if (isArray && at < kMaxKeptArrayDepth) {
                    target->kind = Kind::Array;
                    kept = target;
                }
            }
            frames.push_back({isArray, kept, at});
        };
        auto giveUp = [&] {
            operand.kind = Kind::Other;
            operand.itemCount = 0;
        };
        open(token == ContentToken::ArrayOpen, &operand, depth);
        int bad = 0;
        int good = 1;  // the opening token
        while (!frames.empty()) {
            Frame& top = frames.back();
            const ContentToken next = top.kept ? ReadPlainItems(*top.kept, good, bad) : lexer_.Next();
            bool isBad = false;
            switch (next) {
                case ContentToken::End:
                    return false;  // qpdf ends the whole content here
                case ContentToken::ArrayOpen:
                case ContentToken::DictOpen: {
                    if (frames.size() + 1 > kMaxOperandNesting) {
                        giveUp();
                        return true;
                    }
                    ContentOperand* element =
                        top.kept ? &Slot(top.kept->items, top.kept->itemCount) : nullptr;
                    open(next == ContentToken::ArrayOpen, element, top.depth + 1);
                    break;
                }
                case ContentToken::ArrayClose:
                case ContentToken::DictClose:
                    if (top.isArray == (next == ContentToken::ArrayClose)) {
                        frames.pop_back();
                    } else {
                        isBad = true;
                        if (top.kept) Slot(top.kept->items, top.kept->itemCount);
                    }
                    break;
                case ContentToken::Bad:
                case ContentToken::Brace:
                    isBad = true;
                    if (top.kept) Slot(top.kept->items, top.kept->itemCount);
                    break;
                case ContentToken::Integer:
                case ContentToken::Real:
                    if (top.kept) {
                        ContentOperand& element = Slot(top.kept->items, top.kept->itemCount);
                        element.kind = Kind::Number;
                        if (!ReadNumber(next, element.number)) return false;
                    } else {
                        double ignored;
                        if (!ReadNumber(next, ignored)) return false;
                    }
                    break;
                case ContentToken::Name:
                case ContentToken::String:  // as ReadOperand reads them, without the call for each element
                    if (top.kept) {
                        ContentOperand& element = Slot(top.kept->items, top.kept->itemCount);
                        element.kind = next == ContentToken::Name ? Kind::Name : Kind::String;
                        SetBytes(element);
                    }
                    break;
                default:
                    if (top.kept)
                        ReadOperand(next, Slot(top.kept->items, top.kept->itemCount), top.depth + 1);
                    break;
            }
            if (isBad) {
                ++bad;
                good = 0;
            } else if (++good >= kGoodTokensToForgive) {
                bad = 0;
            }
            if (bad > kMaxBadTokens) {
                giveUp();
                return true;
            }
        }
        return true;
    }

    // After ID: one byte (the whitespace that ends ID), then the image data up to EI, found by qpdf's own
    // tokenizer so that its heuristics for binary data that looks like EI stay exactly as they were.
    // The data is an operand of EI. False when no EI follows (the rest of the content is image data).
    bool ReadInlineImage() {
        size_t position = lexer_.Position();
        if (position < data_.size()) ++position;
        try {
            if (!input_) {
                buffer_ = std::make_unique<Buffer>(
                    reinterpret_cast<unsigned char*>(const_cast<char*>(data_.data())), data_.size());
                input_ = std::make_shared<BufferInputSource>("content", buffer_.get());
            }
            input_->seek(static_cast<qpdf_offset_t>(position), SEEK_SET);
            QPDFTokenizer tokenizer;
            tokenizer.allowEOF();
            tokenizer.expectInlineImage(input_);
            const QPDFTokenizer::Token image = tokenizer.readToken(input_, "content", true);
            const size_t end = static_cast<size_t>(input_->tell());
            lexer_.SetPosition(end);
            if (image.getType() == QPDFTokenizer::tt_bad) return end < data_.size();
            ContentOperand& operand = Slot(operands_, operandCount_);
            operand.offset = static_cast<size_t>(input_->getLastOffset());
            operand.length = end - operand.offset;
            return true;
        } catch (const std::exception&) {
            summary_.complete = false;
            return false;
        }
    }

    const std::string& data_;
    ContentLexer lexer_;
    ContentOperatorSink& sink_;
    size_t maxOperators_;
    size_t operatorCount_ = 0;
    std::vector<ContentOperand> operands_;
    size_t operandCount_ = 0;
    ParseSummary summary_;
    std::vector<Frame> frames_;
    std::unique_ptr<Buffer> buffer_;
    std::shared_ptr<InputSource> input_;
    bool storageGrew_ = false;
};

}  // namespace

namespace {

// What a list of operands holds on to, its elements' storage included.
size_t StorageBytes(const std::vector<ContentOperand>& list) {
    size_t bytes = list.capacity() * sizeof(ContentOperand);
    for (const ContentOperand& operand : list)
        bytes += operand.ownBytes.capacity() + StorageBytes(operand.items);
    return bytes;
}

// The operands' storage (each slot owns its bytes and its elements) goes from one parse to the next on
// the same thread, since contents read one after another have operands of the same few shapes: a
// parse then allocates nothing for them. Kept only while small, so that one huge content does not stay in
// memory.
thread_local std::vector<ContentOperand> spareOperands;
constexpr size_t kMaxSpareOperandBytes = 256u << 10;

}  // namespace

ParseSummary ParseContentOperators(const std::string& data, ContentOperatorSink& sink, size_t maxOperators) {
    // Taken, not shared: a sink that parses another content meanwhile starts with empty storage.
    OperatorReader reader(data, sink, maxOperators, std::exchange(spareOperands, {}));
    const ParseSummary summary = reader.Run();
    std::vector<ContentOperand> storage = reader.TakeStorage();
    // Storage that has not grown is as small as when it was last measured.
    if (!reader.StorageGrew() || StorageBytes(storage) <= kMaxSpareOperandBytes)
        spareOperands = std::move(storage);
    return summary;
}

}  // namespace pdfengine
