#include "pdfengine/content/content_interpreter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "pdfengine/content/colour_spaces.h"
#include "pdfengine/content/content_editor.h"
#include "pdfengine/content/content_lexer.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_resources.h"
#include "pdfengine/content/graphics_state.h"
#include "pdfengine/limits.h"

namespace pdfengine {

namespace {

enum class Op {
    Save,
    Restore,
    Concat,
    BeginText,
    EndText,
    SetTextMatrix,
    MoveText,
    MoveTextSetLeading,
    NextLine,
    CharSpacing,
    WordSpacing,
    HorizontalScale,
    Leading,
    Font,
    Rise,
    RenderMode,
    ExtGState,
    FillSpace,
    StrokeSpace,
    FillComponents,
    StrokeComponents,
    FillGray,
    StrokeGray,
    FillRGB,
    StrokeRGB,
    FillCMYK,
    StrokeCMYK,
    DrawXObject,
    ShowText,
    ShowArray,
    Quote,
    DoubleQuote,
};

constexpr unsigned TwoLetters(char first, char second) {
    return static_cast<unsigned char>(first) << 8 | static_cast<unsigned char>(second);
}

// The operator a name stands for, or nullopt for one that changes nothing the records report. Decided on
// the name's length and letters: it runs for every operator of every content.
std::optional<Op> OperatorCode(std::string_view name) {
    switch (name.size()) {
        case 1:
            switch (name[0]) {
                case 'q':
                    return Op::Save;
                case 'Q':
                    return Op::Restore;
                case 'g':
                    return Op::FillGray;
                case 'G':
                    return Op::StrokeGray;
                case 'k':
                    return Op::FillCMYK;
                case 'K':
                    return Op::StrokeCMYK;
                case '\'':
                    return Op::Quote;
                case '"':
                    return Op::DoubleQuote;
                default:
                    return std::nullopt;
            }
        case 2:
            switch (TwoLetters(name[0], name[1])) {
                case TwoLetters('c', 'm'):
                    return Op::Concat;
                case TwoLetters('B', 'T'):
                    return Op::BeginText;
                case TwoLetters('E', 'T'):
                    return Op::EndText;
                case TwoLetters('T', 'm'):
                    return Op::SetTextMatrix;
                case TwoLetters('T', 'd'):
                    return Op::MoveText;
                case TwoLetters('T', 'D'):
                    return Op::MoveTextSetLeading;
                case TwoLetters('T', '*'):
                    return Op::NextLine;
                case TwoLetters('T', 'c'):
                    return Op::CharSpacing;
                case TwoLetters('T', 'w'):
                    return Op::WordSpacing;
                case TwoLetters('T', 'z'):
                    return Op::HorizontalScale;
                case TwoLetters('T', 'L'):
                    return Op::Leading;
                case TwoLetters('T', 'f'):
                    return Op::Font;
                case TwoLetters('T', 's'):
                    return Op::Rise;
                case TwoLetters('T', 'r'):
                    return Op::RenderMode;
                case TwoLetters('g', 's'):
                    return Op::ExtGState;
                case TwoLetters('c', 's'):
                    return Op::FillSpace;
                case TwoLetters('C', 'S'):
                    return Op::StrokeSpace;
                case TwoLetters('s', 'c'):
                    return Op::FillComponents;
                case TwoLetters('S', 'C'):
                    return Op::StrokeComponents;
                case TwoLetters('r', 'g'):
                    return Op::FillRGB;
                case TwoLetters('R', 'G'):
                    return Op::StrokeRGB;
                case TwoLetters('D', 'o'):
                    return Op::DrawXObject;
                case TwoLetters('T', 'j'):
                    return Op::ShowText;
                case TwoLetters('T', 'J'):
                    return Op::ShowArray;
                default:
                    return std::nullopt;
            }
        case 3:
            if (name == "scn") return Op::FillComponents;
            if (name == "SCN") return Op::StrokeComponents;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

using Kind = ContentOperand::Kind;

// A list of a trivial type whose room only grows: written through pointers, room made ahead of a write.
template <typename T>
class GrowingList {
  public:
    GrowingList() = default;
    GrowingList(GrowingList&& other) noexcept { *this = std::move(other); }
    GrowingList& operator=(GrowingList&& other) noexcept {
        data_ = std::move(other.data_);
        end_ = std::exchange(other.end_, nullptr);
        limit_ = std::exchange(other.limit_, nullptr);
        return *this;
    }

    // The list keeps its first n.
    void Truncate(size_t n) { end_ = data_.get() + n; }
    size_t CapacityBytes() const { return static_cast<size_t>(limit_ - data_.get()) * sizeof(T); }
    size_t Size() const { return static_cast<size_t>(end_ - data_.get()); }
    const T* Data() const { return data_.get(); }
    // Where the list ends, with room for n more after it.
    T* Room(size_t n) {
        if (static_cast<size_t>(limit_ - end_) < n) [[unlikely]]
            Grow(n);
        return end_;
    }
    bool HasRoom(size_t n) const { return static_cast<size_t>(limit_ - end_) >= n; }
    T* End() { return end_; }
    // The list ends at end (within the room made).
    void SetEnd(T* end) { end_ = end; }

  private:
    [[gnu::noinline]] void Grow(size_t n) {
        const size_t size = Size();
        const size_t capacity =
            std::max({2 * static_cast<size_t>(limit_ - data_.get()), size + n, size_t{64}});
        std::unique_ptr<T[]> grown = std::make_unique_for_overwrite<T[]>(capacity);
        if (size > 0) std::memcpy(grown.get(), data_.get(), size * sizeof(T));
        data_ = std::move(grown);
        end_ = data_.get() + size;
        limit_ = data_.get() + capacity;
    }

    std::unique_ptr<T[]> data_;
    T* end_ = nullptr;
    T* limit_ = nullptr;
};

// The lists of pieces and characters one interpreter leaves to the next on the thread (up to
// kMaxSpareShowBytes), so that a content's shows do not grow them again.
struct ShowLists {
    GrowingList<RecordPiece> pieces;
    GrowingList<char16_t> units;
};
thread_local ShowLists spareShowLists;
constexpr size_t kMaxSpareShowBytes = 4u << 20;

class Interpreter final : public ContentOperatorSink {
  public:
    // offset: where the bytes read start in the content the records refer to.
    Interpreter(QPDFObjectHandle resources, FontProvider& fonts, InterpretedContent& out, size_t offset = 0)
        : resources_(resources),
          fonts_(fonts),
          out_(out),
          offset_(offset),
          pieces_(std::exchange(spareShowLists.pieces, {})),
          units_(std::exchange(spareShowLists.units, {})),
          pieceBase_(out.pieces.size()),
          unitBase_(out.texts.size()) {
        pieces_.Truncate(0);
        units_.Truncate(0);
    }
    // The lists of pieces and characters go to the next interpreter on the thread, while they are small.
    ~Interpreter() override {
        if (pieces_.CapacityBytes() + units_.CapacityBytes() <= kMaxSpareShowBytes) {
            spareShowLists.pieces = std::move(pieces_);
            spareShowLists.units = std::move(units_);
        }
    }
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Starts in the state a text-showing operator of content found (inside its text object), so that
    // operators put in its place read as they would there.
    void StartAt(const InterpretedContent& content, const TextRecord& record) {
        const RecordStack& s = record.stack;
        state_.ctm = s.CTM;
        state_.fill.colour = ReportedColour{s.FillColorSpace, s.FillColor};
        state_.stroke.colour = ReportedColour{s.StrokeColorSpace, s.StrokeColor};
        TextState& text = state_.text;
        text.charSpacing = record.charSpacing;
        text.wordSpacing = record.wordSpacing;
        text.horizontalScale = record.horizontalScale;
        text.fontSize = s.FontSize;
        text.rise = record.rise;
        text.renderMode = s.DrawMode;
        state_.inherited = record.inherited;
        text.font.font = content.fonts[record.font];
        text.font.handle = s.FontHandle;
        text.font.resourceName = content.fontNames[record.fontName];
        textMatrix_ = content.TextMatrixOf(record);
        lineMatrix_ = content.LineMatrixOf(record);
        inText_ = true;
        startShowFollows_ = record.showFollows;
    }

    // After operators read in place of a record: the last show among them is followed by whatever
    // followed the record.
    void FinishInPlace() {
        if (lastShow_) out_.records[*lastShow_].showFollows = startShowFollows_;
        DeliverPieces();
    }

    void Operator(const ContentOperator& op) override {
        const std::optional<Op> code = OperatorCode(op.name);
        if (!code) return;
        try {
            Run(*code, op);
        } catch (const std::bad_alloc&) {
            throw;  // ends the parse: the content was not read whole
        } catch (const std::exception&) {
            // A damaged resource behind an operator: the operator has no effect, the content goes on.
        }
    }

    // A TJ array read as the lexer reads it, straight into pieces_ and units_, while it holds only strings
    // and numbers (the bulk of real contents' arrays: [(Wo)80(rd)] TJ); Show then takes the pieces when
    // the array turns out to be a TJ's. Any other element leaves the array to the reader. With the font
    // and text state in force: no operator comes between an array and the operator it is an operand of.
    bool ReadArrayOperand(ContentLexer& lexer) override {
        readArrayStart_ = kNoArray;
        if (!state_.text.font.font) return false;
        const size_t arrayStart = lexer.TokenStart();
        // A show past the bound on the shown bytes is left to Show, which stops there.
        PieceBuilder pieces(*this, *state_.text.font.font,
                            kMaxShownBytes - std::min(shownBytes_, kMaxShownBytes));
        try {
            // Plain elements in one loop; escapes, hexadecimal strings and comments through Next.
            while (!lexer.ReadPlainArray(pieces)) {
                const ContentToken token = lexer.Next();
                if (token == ContentToken::String) {
                    if (!pieces.String(lexer.Value())) return false;
                } else if ((token == ContentToken::Integer || token == ContentToken::Real) &&
                           lexer.HasNumberValue()) {
                    pieces.Number(lexer.NumberValue());
                } else if (token == ContentToken::ArrayClose) {
                    break;
                } else {
                    return false;
                }
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return false;  // read again by the reader, and shown (or not) as such
        }
        pieces.Finish();
        readArrayStart_ = arrayStart;
        return true;
    }

    void Finish() {
        out_.openSaves = static_cast<int>(saved_.size() + overflowSaves_);
        out_.endsInTextObject = inText_;
        DeliverPieces();
    }

    // The most graphics states saved at once.
    size_t DeepestSave() const { return deepestSave_; }
    // True when text past kMaxTextRecords or kMaxShownBytes was left unread.
    bool Truncated() const { return truncated_; }

  private:
    bool truncated_ = false;
    std::size_t shownBytes_ = 0;  // bytes of the strings shown so far
    // The last n operands, as a viewer takes them; null when there are fewer.
    static const ContentOperand* Last(const ContentOperator& op, size_t n) {
        return op.operands.size() < n ? nullptr : &op.operands[op.operands.size() - n];
    }
    static bool Numbers(const ContentOperator& op, size_t n, double* out) {
        const ContentOperand* first = Last(op, n);
        if (!first) return false;
        for (size_t i = 0; i < n; ++i) {
            if (first[i].kind != Kind::Number) return false;
            out[i] = first[i].number;
        }
        return true;
    }
    static std::vector<double> AllNumbers(const ContentOperator& op) {
        std::vector<double> out;
        for (const ContentOperand& operand : op.operands)
            if (operand.kind == Kind::Number) out.push_back(operand.number);
        return out;
    }
    QPDFObjectHandle Resource(const char* category, std::string_view name) {
        if (!resources_.isDictionary()) return QPDFObjectHandle::newNull();
        QPDFObjectHandle dict = resources_.getKey(category);
        if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
        return dict.getKey(std::string(name));
    }

    void Run(Op code, const ContentOperator& op) {
        double v[6];
        TextState& text = state_.text;
        switch (code) {
            case Op::Save:
                if (saved_.size() < kMaxSavedStates) {
                    saved_.push_back(state_);
                } else {
                    ++overflowSaves_;
                }
                deepestSave_ = std::max(deepestSave_, saved_.size() + overflowSaves_);
                break;
            case Op::Restore:
                if (overflowSaves_ > 0) {
                    --overflowSaves_;
                } else if (!saved_.empty()) {
                    state_ = std::move(saved_.back());
                    saved_.pop_back();
                } else {
                    out_.unmatchedRestores.emplace_back(offset_ + op.start, offset_ + op.end);
                }
                break;
            case Op::Concat:
                if (Numbers(op, 6, v))
                    state_.ctm = Concat(Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}, state_.ctm);
                break;
            case Op::BeginText:
                inText_ = true;
                textMatrix_ = lineMatrix_ = kIdentity;
                lastShow_.reset();
                break;
            case Op::EndText:
                inText_ = false;
                lastShow_.reset();
                break;
            case Op::SetTextMatrix:
                if (Numbers(op, 6, v)) textMatrix_ = lineMatrix_ = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
                lastShow_.reset();
                break;
            case Op::MoveText:
                if (Numbers(op, 2, v)) MoveLine(v[0], v[1]);
                break;
            case Op::MoveTextSetLeading:
                if (Numbers(op, 2, v)) {
                    text.leading = -v[1];
                    MoveLine(v[0], v[1]);
                }
                break;
            case Op::NextLine:
                MoveLine(0, -text.leading);
                break;
            case Op::CharSpacing:
                if (Numbers(op, 1, v)) Set(text.charSpacing, v[0], kInheritsCharSpacing);
                break;
            case Op::WordSpacing:
                if (Numbers(op, 1, v)) Set(text.wordSpacing, v[0], kInheritsWordSpacing);
                break;
            case Op::HorizontalScale:
                if (Numbers(op, 1, v)) Set(text.horizontalScale, v[0] / 100.0, kInheritsHorizontalScale);
                break;
            case Op::Leading:
                if (Numbers(op, 1, v)) text.leading = v[0];
                break;
            case Op::Rise:
                if (Numbers(op, 1, v)) Set(text.rise, v[0], kInheritsRise);
                break;
            case Op::RenderMode:
                if (Numbers(op, 1, v)) Set(text.renderMode, static_cast<int32_t>(v[0]), kInheritsRenderMode);
                break;
            case Op::Font:
                SetFont(op);
                break;
            case Op::ExtGState:
                SetExtGState(op);
                break;
            case Op::FillSpace:
            case Op::StrokeSpace:
                if (const ContentOperand* name = Last(op, 1); name && name->kind == Kind::Name) {
                    PaintState& paint = code == Op::FillSpace ? state_.fill : state_.stroke;
                    paint.space =
                        ResolveColourSpace(QPDFObjectHandle::newName(std::string(name->Bytes())), resources_);
                    paint.colour = InitialColour(*paint.space);
                    Clear(code == Op::FillSpace ? kInheritsFill : kInheritsStroke);
                }
                break;
            case Op::FillComponents:
            case Op::StrokeComponents: {
                PaintState& paint = code == Op::FillComponents ? state_.fill : state_.stroke;
                paint.colour = ReportColour(*paint.space, AllNumbers(op));
                Clear(code == Op::FillComponents ? kInheritsFill : kInheritsStroke);
                break;
            }
            case Op::FillGray:
            case Op::StrokeGray:
                if (Numbers(op, 1, v))
                    SetDevice(code == Op::FillGray, ColourSpace::Family::Gray, kSpaceGray, {v[0]});
                break;
            case Op::FillRGB:
            case Op::StrokeRGB:
                if (Numbers(op, 3, v))
                    SetDevice(code == Op::FillRGB, ColourSpace::Family::RGB, kSpaceRGB, {v[0], v[1], v[2]});
                break;
            case Op::FillCMYK:
            case Op::StrokeCMYK:
                if (Numbers(op, 4, v))
                    SetDevice(code == Op::FillCMYK, ColourSpace::Family::CMYK, kSpaceCMYK,
                              {v[0], v[1], v[2], v[3]});
                break;
            case Op::DrawXObject:
                NoteTemplate(op);
                break;
            case Op::ShowText:
                if (const ContentOperand* s = Last(op, 1); s && s->kind == Kind::String)
                    Show(op, ShowOperator::Tj);
                break;
            case Op::ShowArray:
                if (const ContentOperand* a = Last(op, 1); a && a->kind == Kind::Array)
                    Show(op, ShowOperator::TJ);
                break;
            case Op::Quote:
                if (const ContentOperand* s = Last(op, 1); s && s->kind == Kind::String) {
                    MoveLine(0, -text.leading);
                    Show(op, ShowOperator::Quote);
                }
                break;
            case Op::DoubleQuote: {
                const ContentOperand* first = Last(op, 3);
                if (first && first[0].kind == Kind::Number && first[1].kind == Kind::Number &&
                    first[2].kind == Kind::String) {
                    Set(text.wordSpacing, first[0].number, kInheritsWordSpacing);
                    Set(text.charSpacing, first[1].number, kInheritsCharSpacing);
                    MoveLine(0, -text.leading);
                    Show(op, ShowOperator::DoubleQuote);
                }
                break;
            }
        }
    }

    // The content sets a parameter: from here on it is the content's own, no longer its drawer's.
    void Clear(uint8_t inheritedBit) {
        state_.inherited = static_cast<uint8_t>(state_.inherited & ~inheritedBit);
    }
    template <typename T>
    void Set(T& parameter, T value, uint8_t inheritedBit) {
        parameter = value;
        Clear(inheritedBit);
    }

    void MoveLine(double tx, double ty) {
        lineMatrix_ = Concat(Translation(tx, ty), lineMatrix_);
        textMatrix_ = lineMatrix_;
        lastShow_.reset();
    }

    void SetDevice(bool fill, ColourSpace::Family family, int32_t space,
                   const std::vector<double>& components) {
        PaintState& paint = fill ? state_.fill : state_.stroke;
        paint.space = DeviceColourSpace(family);
        paint.colour = PackDeviceColour(space, components);
        Clear(fill ? kInheritsFill : kInheritsStroke);
    }

    FontSelection Select(QPDFObjectHandle fontDict) {
        FontSelection selection;
        if (!fontDict.isDictionary()) return selection;  // no font: the fallback decodes the text
        const bool cacheable = fontDict.isIndirect();
        if (cacheable) {
            auto cached = fontCache_.find(fontDict.getObjGen());
            if (cached != fontCache_.end()) return cached->second;
        }
        auto [font, handle] = fonts_.FontFor(fontDict);
        selection.font = font;
        selection.handle = font ? handle : 0;
        if (cacheable) fontCache_.emplace(fontDict.getObjGen(), selection);
        return selection;
    }

    void SetFont(const ContentOperator& op) {
        const ContentOperand* first = Last(op, 2);
        if (!first || first[0].kind != Kind::Name || first[1].kind != Kind::Number) return;
        state_.text.font = Select(Resource("/Font", first[0].Bytes()));
        state_.text.font.resourceName = first[0].Bytes();
        state_.text.fontSize = first[1].number;
    }

    void SetExtGState(const ContentOperator& op) {
        const ContentOperand* name = Last(op, 1);
        if (!name || name->kind != Kind::Name) return;
        QPDFObjectHandle gs = Resource("/ExtGState", name->Bytes());
        if (!gs.isDictionary()) return;
        QPDFObjectHandle font = gs.getKey("/Font");
        if (!font.isArray() || font.getArrayNItems() < 2 || !font.getArrayItem(1).isNumber()) return;
        state_.text.font = Select(font.getArrayItem(0));
        state_.text.fontSize = font.getArrayItem(1).getNumericValue();
    }

    void NoteTemplate(const ContentOperator& op) {
        const ContentOperand* name = Last(op, 1);
        if (!name || name->kind != Kind::Name) return;
        QPDFObjectHandle xobject = Resource("/XObject", name->Bytes());
        if (!IsFormXObject(xobject)) return;
        if (xobject.isIndirect() && !seenTemplates_.insert(xobject.getObjGen()).second) return;
        out_.templates.push_back(xobject);
    }

    const DecodedFont& FontOrFallback() {
        if (state_.text.font.font) return *state_.text.font.font;
        if (!fallback_) fallback_ = DecodedFont::Load(QPDFObjectHandle::newNull());
        return *fallback_;
    }

    void Show(const ContentOperator& op, ShowOperator kind) {
        // Past the bounds on the text one content shows, the rest is not read: the content is then left as
        // it is (reported as not read whole) instead of taking memory and time without end.
        const ContentOperand& shown = op.operands.back();
        const bool readAlready = kind == ShowOperator::TJ && shown.offset == readArrayStart_;
        readArrayStart_ = kNoArray;
        std::size_t bytes = shown.Bytes().size();
        if (readAlready) {
            bytes = pieceBytes_;
        } else if (kind == ShowOperator::TJ) {
            bytes = 0;
            for (const ContentOperand& item : shown.Items()) bytes += item.Bytes().size();
        }
        if (truncated_ || out_.records.size() >= kMaxTextRecords || shownBytes_ + bytes > kMaxShownBytes) {
            truncated_ = true;
            return;
        }
        shownBytes_ += bytes;
        const TextState& text = state_.text;
        const DecodedFont& font = FontOrFallback();
        if (!readAlready) {
            PieceBuilder pieces(*this, font, SIZE_MAX);
            if (kind == ShowOperator::TJ) {
                for (const ContentOperand& item : shown.Items()) {
                    if (item.kind == Kind::Number) {
                        pieces.Number(item.number);
                    } else if (item.kind == Kind::String) {
                        pieces.String(item.Bytes());
                    }
                }
            } else {
                pieces.String(shown.Bytes());
            }
            pieces.Finish();
        }

        TextRecord& record = out_.records.emplace_back();
        record.op = kind;
        record.start = offset_ + op.start;
        record.end = offset_ + op.end;
        record.inTextObject = inText_;
        if (lastShow_) out_.records[*lastShow_].showFollows = true;
        lastShow_ = out_.records.size() - 1;
        record.rise = text.rise;
        record.inherited = state_.inherited;
        record.font = FontIndex(text.font.font);
        record.horizontalScale = text.horizontalScale;
        record.charSpacing = text.charSpacing;
        record.wordSpacing = text.wordSpacing;
        record.fontName = FontNameIndex(text.font.resourceName);
        // The show's pieces and characters, after those of the shows before it.
        record.firstPiece = static_cast<uint32_t>(pieceBase_ + shownPieces_);
        const size_t pieceCount = pieces_.Size() - shownPieces_;
        shownPieces_ = pieces_.Size();
        shownUnits_ = units_.Size();
        const double total = piecesTotal_;

        RecordStack& s = record.stack;
        s.CTM = state_.ctm;
        s.TextMatrix = Concat(Matrix{text.horizontalScale, 0, 0, 1, 0, text.rise}, textMatrix_);
        KeepMatrices(record);
        s.FontSize = text.fontSize;
        s.DrawMode = text.renderMode;
        s.FillColorSpace = state_.fill.colour.space;
        s.FillColor = state_.fill.colour.value;
        s.StrokeColorSpace = state_.stroke.colour.space;
        s.StrokeColor = state_.stroke.colour.value;
        s.PieceCount = static_cast<int32_t>(pieceCount);
        s.TextWidth = static_cast<float>(total);
        s.FontHandle = text.font.font ? text.font.handle : 0;
        s.SpaceWidth = static_cast<float>(font.SpaceWidth() * text.fontSize);

        // The glyphs and adjustments move the text matrix along the baseline; vertical fonts are laid
        // out the same way.
        textMatrix_ = Concat(Translation(total * text.horizontalScale, 0), textMatrix_);
    }

    void DeliverPieces() {
        out_.pieces.insert(out_.pieces.end(), pieces_.Data(), pieces_.Data() + shownPieces_);
        out_.texts.append(units_.Data(), shownUnits_);
    }

    // Tm and Tlm at record (in its place in InterpretedContent::TextMatrixOf and LineMatrixOf), compared
    // bit for bit: a -0 or a NaN in a matrix is kept as it is.
    void KeepMatrices(TextRecord& record) {
        auto same = [](const double* x, const double* y, size_t n) {
            return std::memcmp(x, y, n * sizeof(double)) == 0;
        };
        if (!same(&record.stack.TextMatrix.a, &textMatrix_.a, 6)) {
            record.textMatrixAt = static_cast<uint32_t>(out_.matrices.size());
            out_.matrices.push_back(textMatrix_);
        }
        record.lineX = lineMatrix_.x;
        record.lineY = lineMatrix_.y;
        if (!same(&lineMatrix_.a, &textMatrix_.a, 4)) {
            record.lineMatrixAt = static_cast<uint32_t>(out_.matrices.size());
            out_.matrices.push_back(lineMatrix_);
        }
    }

    uint32_t FontIndex(const std::shared_ptr<const DecodedFont>& font) {
        if (font == out_.fonts[lastFont_]) return lastFont_;
        auto known = std::find(out_.fonts.begin(), out_.fonts.end(), font);
        if (known == out_.fonts.end()) known = out_.fonts.insert(known, font);
        lastFont_ = static_cast<uint32_t>(known - out_.fonts.begin());
        return lastFont_;
    }

    uint32_t FontNameIndex(const std::string& name) {
        if (name == out_.fontNames[lastFontName_]) return lastFontName_;
        auto known = std::find(out_.fontNames.begin(), out_.fontNames.end(), name);
        if (known == out_.fontNames.end()) known = out_.fontNames.insert(known, name);
        lastFontName_ = static_cast<uint32_t>(known - out_.fontNames.begin());
        return lastFontName_;
    }

    // What each byte adds in a font that decodes byte by byte, at the font size and spacing in force: its
    // displacement (w0·Tfs + Tc, and Tw for the code 32, summed as for a glyph decoded alone) and its code
    // unit. Worked out for all 256 bytes when the font or those parameters change, not for every byte shown.
    struct ByteAdvances {
        const DecodedFont* font = nullptr;     // kept alive by out_.fonts (or fallback_) while this reads
        std::array<uint64_t, 3> parameters{};  // Tfs, Tc and Tw as bits: -0 and 0 give different sums
        std::array<double, 256> width{};
        std::array<uint32_t, 256> unit{};  // kSeveralUnits: the glyph gives none or several code units
    };
    static constexpr uint32_t kSeveralUnits = 0x10000;

    const ByteAdvances& AdvancesFor(const DecodedFont& font, const std::array<ByteGlyph, 256>& glyphs) {
        const TextState& text = state_.text;
        const std::array<uint64_t, 3> parameters{std::bit_cast<uint64_t>(text.fontSize),
                                                 std::bit_cast<uint64_t>(text.charSpacing),
                                                 std::bit_cast<uint64_t>(text.wordSpacing)};
        ByteAdvances& advances = byteAdvances_;
        if (advances.font == &font && advances.parameters == parameters) return advances;
        advances.font = &font;
        advances.parameters = parameters;
        for (size_t b = 0; b < 256; ++b) {
            const ByteGlyph& glyph = glyphs[b];
            advances.width[b] =
                glyph.width * text.fontSize + text.charSpacing + (glyph.wordSpace ? text.wordSpacing : 0);
            advances.unit[b] = glyph.text.size() == 1 ? glyph.text.front() : kSeveralUnits;
        }
        return advances;
    }

    // The pieces of a show, built from its elements (strings and, in TJ, the adjustments between them) at
    // the end of pieces_ and units_, after those of the shows before (a show built but not shown, an array
    // no TJ took, is dropped by the next): each string starts a piece whose advance is the sum of the
    // adjustments before it; adjustments after the last string make a last, empty piece. What it sums is
    // kept in the builder while it reads.
    class PieceBuilder {
      public:
        // room: the bytes of strings it takes at most (String refuses a string past them).
        PieceBuilder(Interpreter& interpreter, const DecodedFont& font, size_t room)
            : in_(interpreter),
              font_(font),
              glyphs_(font.ByteGlyphs()),
              advances_(glyphs_ ? &interpreter.AdvancesFor(font, *glyphs_) : nullptr),
              fontSize_(interpreter.state_.text.fontSize),
              room_(room),
              textBase_(interpreter.unitBase_) {
            in_.pieces_.Truncate(in_.shownPieces_);
            in_.units_.Truncate(in_.shownUnits_);
        }

        // A TJ adjustment, thousandths of the font size.
        void Number(double number) {
            advance_ += number / 1000.0 * fontSize_;
            pending_ = true;
        }

        // Inline for the strings of a font that decodes byte by byte with room ready and a code unit a
        // byte, which calls nothing; anything else goes to StringOutOfLine.
        bool String(std::string_view bytes) {
            const size_t n = bytes.size();
            GrowingList<char16_t>& units = in_.units_;
            GrowingList<RecordPiece>& pieces = in_.pieces_;
            if (!advances_ || n > room_ - bytes_ || !units.HasRoom(n) || !pieces.HasRoom(1)) [[unlikely]]
                return StringOutOfLine(bytes);
            const ByteAdvances& advances = *advances_;
            const auto* const codes = reinterpret_cast<const unsigned char*>(bytes.data());
            char16_t* const at = units.End();
            double width = 0;
            for (size_t i = 0; i < n; ++i) {
                width += advances.width[codes[i]];
                const uint32_t unit = advances.unit[codes[i]];
                if (unit == kSeveralUnits) [[unlikely]]
                    return StringOutOfLine(bytes);  // built again, from the start
                at[i] = static_cast<char16_t>(unit);
            }
            bytes_ += n;
            units.SetEnd(at + n);
            const size_t textStart = static_cast<size_t>(at - units.Data());
            RecordPiece* piece = pieces.End();
            piece->advance = advance_;
            piece->width = width;
            piece->textStart = static_cast<uint32_t>(textBase_ + textStart);
            piece->textLength = static_cast<uint32_t>(n);
            pieces.SetEnd(piece + 1);
            total_ += width - advance_;
            advance_ = 0;
            pending_ = false;
            return true;
        }

        [[gnu::noinline]] bool StringOutOfLine(std::string_view bytes) {
            if (bytes.size() > room_ - bytes_) return false;
            bytes_ += bytes.size();
            const size_t textStart = in_.units_.Size();
            const double width = advances_ ? ByteTableWidth(bytes) : in_.DecodedWidth(font_, bytes);
            AddPiece(width, textStart);
            advance_ = 0;
            pending_ = false;
            return true;
        }

        // The show's last piece; its sum of width - advance and its bytes of strings go to piecesTotal_ and
        // pieceBytes_.
        void Finish() {
            if (pending_) AddPiece(0, in_.units_.Size());
            in_.piecesTotal_ = total_;
            in_.pieceBytes_ = bytes_;
        }

      private:
        // A string's width in a font that decodes byte by byte, its code units written at the end of
        // units_: one a byte until a glyph gives none or several.
        double ByteTableWidth(std::string_view bytes) {
            const ByteAdvances& advances = *advances_;
            const auto* const codes = reinterpret_cast<const unsigned char*>(bytes.data());
            const size_t n = bytes.size();
            char16_t* const at = in_.units_.Room(n);
            double width = 0;
            size_t i = 0;
            for (; i < n; ++i) {
                width += advances.width[codes[i]];
                const uint32_t unit = advances.unit[codes[i]];
                if (unit == kSeveralUnits) [[unlikely]]
                    break;
                at[i] = static_cast<char16_t>(unit);
            }
            in_.units_.SetEnd(at + i);
            return i < n ? ByteTableWidthFrom(bytes, i, width) : width;
        }

        // The rest of ByteTableWidth from byte i, a glyph of none or several code units, whose width is in
        // width already.
        [[gnu::noinline]] double ByteTableWidthFrom(std::string_view bytes, size_t i, double width) {
            const ByteAdvances& advances = *advances_;
            GrowingList<char16_t>& units = in_.units_;
            for (;;) {
                const auto b = static_cast<unsigned char>(bytes[i]);
                if (const uint32_t unit = advances.unit[b]; unit != kSeveralUnits) {
                    char16_t* at = units.Room(1);
                    *at = static_cast<char16_t>(unit);
                    units.SetEnd(at + 1);
                } else {
                    units.SetEnd(PutUnits(units, (*glyphs_)[b].text));
                }
                if (++i == bytes.size()) return width;
                width += advances.width[static_cast<unsigned char>(bytes[i])];
            }
        }

        void AddPiece(double width, size_t textStart) {
            RecordPiece* piece = in_.pieces_.Room(1);
            piece->advance = advance_;
            piece->width = width;
            piece->textStart = static_cast<uint32_t>(textBase_ + textStart);
            piece->textLength = static_cast<uint32_t>(in_.units_.Size() - textStart);
            in_.pieces_.SetEnd(piece + 1);
            total_ += width - advance_;
        }

        Interpreter& in_;
        const DecodedFont& font_;
        const std::array<ByteGlyph, 256>* const glyphs_;
        const ByteAdvances* const advances_;
        const double fontSize_;
        const size_t room_;
        const size_t textBase_;
        double advance_ = 0;  // the adjustments since the last string
        double total_ = 0;    // the sum of the pieces' width - advance
        bool pending_ = false;
        size_t bytes_ = 0;  // the bytes of the strings
    };

    // A string's width decoded glyph by glyph, its code units written at the end of units_.
    double DecodedWidth(const DecodedFont& font, std::string_view bytes) {
        const TextState& text = state_.text;
        glyphs_.clear();
        font.Decode(bytes, glyphs_);
        double width = 0;
        for (const DecodedGlyph& glyph : glyphs_) {
            width +=
                glyph.width * text.fontSize + text.charSpacing + (glyph.wordSpace ? text.wordSpacing : 0);
            units_.SetEnd(PutUnits(units_, glyph.text));
        }
        return width;
    }

    // Writes a glyph's code units at the end of list; returns where they end.
    static char16_t* PutUnits(GrowingList<char16_t>& list, std::u16string_view units) {
        return std::copy(units.begin(), units.end(), list.Room(units.size()));
    }

    QPDFObjectHandle resources_;
    FontProvider& fonts_;
    InterpretedContent& out_;
    size_t offset_;

    GraphicsState state_;
    std::vector<GraphicsState> saved_;
    size_t overflowSaves_ = 0;
    size_t deepestSave_ = 0;
    Matrix textMatrix_ = kIdentity;
    Matrix lineMatrix_ = kIdentity;
    bool inText_ = false;
    std::optional<size_t> lastShow_;  // the last record, while nothing has moved the text position since
    bool startShowFollows_ = false;
    std::map<QPDFObjGen, FontSelection> fontCache_;
    std::shared_ptr<const DecodedFont> fallback_;
    std::set<QPDFObjGen> seenTemplates_;
    std::vector<DecodedGlyph> glyphs_;
    ByteAdvances byteAdvances_;
    // The pieces and characters of the shows read, which go to out_ when the reading ends (Finish or
    // FinishInPlace), after those it had (pieceBase_, unitBase_): what the records keep is then allocated
    // once, at its size. Of these, the first shownPieces_ and shownUnits_ are the records'.
    GrowingList<RecordPiece> pieces_;
    GrowingList<char16_t> units_;
    size_t pieceBase_;
    size_t unitBase_;
    size_t shownPieces_ = 0;
    size_t shownUnits_ = 0;
    double piecesTotal_ = 0;  // the sum of the pieces' width - advance
    size_t pieceBytes_ = 0;   // the bytes of the strings
    // Where the array whose pieces were read by ReadArrayOperand starts; kNoArray when pieces_ holds no
    // array's.
    static constexpr size_t kNoArray = SIZE_MAX;
    size_t readArrayStart_ = kNoArray;
    uint32_t lastFontName_ = 0;
    uint32_t lastFont_ = 0;
};

// Collects the operands of the one text-showing operator of a record's bytes.
class RecordOperandsSink : public ContentOperatorSink {
  public:
    RecordOperandsSink(const std::string& data, size_t offset, RecordOperands& out)
        : data_(data), offset_(offset), out_(out) {}
    void Operator(const ContentOperator& op) override {
        if (op.operands.empty()) return;
        const ContentOperand& shown = op.operands.back();
        auto add = [&](const ContentOperand& element) {
            if (element.kind == Kind::String)
                out_.elements.push_back({true, std::string(element.Bytes()), 0});
            if (element.kind == Kind::Number) out_.elements.push_back({false, {}, element.number});
        };
        if (shown.kind == Kind::Array) {
            for (const ContentOperand& item : shown.Items()) add(item);
        } else {
            add(shown);
        }
        if (op.name == "\"" && op.operands.size() >= 3) {
            const ContentOperand* first = &op.operands[op.operands.size() - 3];
            out_.wordSpacingOperand = data_.substr(offset_ + first[0].offset, first[0].length);
            out_.charSpacingOperand = data_.substr(offset_ + first[1].offset, first[1].length);
        }
    }

  private:
    const std::string& data_;
    size_t offset_;
    RecordOperands& out_;
};

}  // namespace

RecordOperands ReadRecordOperands(const std::string& data, const TextRecord& record) {
    RecordOperands out;
    // The operator's bytes hold its operands and nothing else, so read alone they give the same tokens.
    const std::string bytes = data.substr(record.start, record.end - record.start);
    RecordOperandsSink sink(data, record.start, out);
    ParseContentOperators(bytes, sink);
    // Each string starts a piece, whose adjustments begin after the string before it.
    size_t firstElement = 0;
    bool pendingAdjustment = false;
    for (size_t i = 0; i < out.elements.size(); ++i) {
        if (!out.elements[i].isString) {
            pendingAdjustment = true;
            continue;
        }
        out.pieceFirstElement.push_back(firstElement);
        firstElement = i + 1;
        pendingAdjustment = false;
    }
    if (pendingAdjustment) out.pieceFirstElement.push_back(firstElement);
    return out;
}

RecordText ReadRecordText(const std::string& data, const InterpretedContent& content,
                          const TextRecord& record) {
    RecordText out;
    const size_t pieceCount = static_cast<size_t>(record.stack.PieceCount);
    for (size_t i = 0; i < pieceCount; ++i) {
        out.texts.emplace_back(content.PieceText(record, i));
        out.pieceAdvance.push_back(content.Piece(record, i).advance);
        out.pieceWidth.push_back(content.Piece(record, i).width);
    }
    // The glyphs' extents, decoded again as the interpreter decoded them.
    std::shared_ptr<const DecodedFont> font = content.fonts[record.font];
    if (!font) font = DecodedFont::Load(QPDFObjectHandle::newNull());
    const double fontSize = record.stack.FontSize;
    std::vector<DecodedGlyph> glyphs;
    const std::array<ByteGlyph, 256>* const table = font->ByteGlyphs();
    for (const ShownElement& element : ReadRecordOperands(data, record).elements) {
        if (!element.isString) continue;
        std::vector<std::pair<double, double>>& extents = out.unitExtents.emplace_back();
        extents.reserve(element.bytes.size());
        double width = 0;
        auto add = [&](double glyphWidth, bool wordSpace, size_t units) {
            const double start = width;
            width += glyphWidth * fontSize + record.charSpacing + (wordSpace ? record.wordSpacing : 0);
            extents.insert(extents.end(), units, {start, width});
        };
        if (table) {
            // What Decode would give, glyph for glyph, without building the glyphs.
            for (const char byte : element.bytes) {
                const ByteGlyph& glyph = (*table)[static_cast<unsigned char>(byte)];
                add(glyph.width, glyph.wordSpace, glyph.text.size());
            }
            continue;
        }
        glyphs.clear();
        font->Decode(element.bytes, glyphs);
        for (const DecodedGlyph& glyph : glyphs) add(glyph.width, glyph.wordSpace, glyph.text.size());
    }
    // Adjustments after the last string make a last, empty piece.
    if (out.unitExtents.size() + 1 == pieceCount) out.unitExtents.emplace_back();
    if (out.unitExtents.size() != pieceCount) out.unitExtents.clear();
    return out;
}

namespace {
void TakeRecordsRoom(InterpretedContent& content);
}  // namespace

InterpretedContent InterpretContent(const std::string& data, QPDFObjectHandle resources,
                                    FontProvider& fonts) {
    InterpretedContent out;
    // The records grow in the thread's room; the pieces and characters come at their size from the
    // interpreter's own lists.
    TakeRecordsRoom(out);
    Interpreter interpreter(resources, fonts, out);
    RuleFinder rules;
    // One reading for both, each called directly.
    class Both final : public ContentOperatorSink {
      public:
        Both(Interpreter& interpreter, RuleFinder& rules) : interpreter_(interpreter), rules_(rules) {}
        void Operator(const ContentOperator& op) override {
            interpreter_.Operator(op);
            rules_.RuleFinder::Operator(op);
        }
        bool ReadArrayOperand(ContentLexer& lexer) override { return interpreter_.ReadArrayOperand(lexer); }

      private:
        Interpreter& interpreter_;
        RuleFinder& rules_;
    } both(interpreter, rules);
    const ParseSummary summary = ParseContentOperators(data, both);
    interpreter.Finish();
    out.rules = std::move(rules.rules);
    out.rulesKnown = true;
    out.lastOperatorEnd = summary.lastOperatorEnd;
    out.complete = summary.complete && !interpreter.Truncated();
    out.deepestSave = interpreter.DeepestSave();
    ReleaseSpareCapacity(out);
    return out;
}

namespace {

struct GrowthRoom {
    std::vector<TextRecord> records;
    std::vector<RecordPiece> pieces;
    std::u16string texts;
};
thread_local GrowthRoom growthRoom;
// More is not kept on the thread: a content that large is rare.
constexpr std::size_t kMaxGrowthRoomBytes = 4u << 20;

template <typename List>
void TakeRoom(List& list, List& room) {
    if (list.empty() && room.capacity() > list.capacity()) {
        list = std::move(room);
        list.clear();
    }
}

// list becomes an exact copy of itself, its storage the room.
template <typename List>
void KeepExact(List& list, List& room) {
    if (list.capacity() == list.size()) return;
    room = std::move(list);
    list = List(room.begin(), room.end());
    room.clear();
}

void TakeRecordsRoom(InterpretedContent& content) {
    TakeRoom(content.records, growthRoom.records);
}

}  // namespace

void TakeGrowthRoom(InterpretedContent& content) {
    TakeRoom(content.records, growthRoom.records);
    TakeRoom(content.pieces, growthRoom.pieces);
    TakeRoom(content.texts, growthRoom.texts);
}

void ReleaseSpareCapacity(InterpretedContent& content) {
    content.matrices.shrink_to_fit();
    KeepExact(content.records, growthRoom.records);
    KeepExact(content.pieces, growthRoom.pieces);
    KeepExact(content.texts, growthRoom.texts);
    const std::size_t bytes = growthRoom.records.capacity() * sizeof(TextRecord) +
                              growthRoom.pieces.capacity() * sizeof(RecordPiece) +
                              growthRoom.texts.capacity() * sizeof(char16_t);
    if (bytes > kMaxGrowthRoomBytes) growthRoom = GrowthRoom{};
}

ParseSummary InterpretMore(const std::string& data, std::size_t from, std::size_t to,
                           QPDFObjectHandle resources, FontProvider& fonts, InterpretedContent& out,
                           const TextRecord* startAt, const InterpretedContent* startContent) {
    Interpreter interpreter(resources, fonts, out, from);
    if (startAt) interpreter.StartAt(*startContent, *startAt);
    ParseSummary summary = ParseContentOperators(data.substr(from, to - from), interpreter);
    if (startAt) {
        interpreter.FinishInPlace();
    } else {
        interpreter.Finish();
    }
    if (summary.lastOperatorEnd > 0) summary.lastOperatorEnd += from;
    summary.complete = summary.complete && !interpreter.Truncated();
    out.deepestSave = std::max(out.deepestSave, interpreter.DeepestSave());
    return summary;
}

}  // namespace pdfengine
