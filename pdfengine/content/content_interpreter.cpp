#include "pdfengine/content/content_interpreter.h"

#include <map>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>

#include "pdfengine/content/colour_spaces.h"
#include "pdfengine/content/content_editor.h"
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

const std::unordered_map<std::string_view, Op>& OperatorTable() {
    static const std::unordered_map<std::string_view, Op> table{
        {"q", Op::Save},
        {"Q", Op::Restore},
        {"cm", Op::Concat},
        {"BT", Op::BeginText},
        {"ET", Op::EndText},
        {"Tm", Op::SetTextMatrix},
        {"Td", Op::MoveText},
        {"TD", Op::MoveTextSetLeading},
        {"T*", Op::NextLine},
        {"Tc", Op::CharSpacing},
        {"Tw", Op::WordSpacing},
        {"Tz", Op::HorizontalScale},
        {"TL", Op::Leading},
        {"Tf", Op::Font},
        {"Ts", Op::Rise},
        {"Tr", Op::RenderMode},
        {"gs", Op::ExtGState},
        {"cs", Op::FillSpace},
        {"CS", Op::StrokeSpace},
        {"sc", Op::FillComponents},
        {"scn", Op::FillComponents},
        {"SC", Op::StrokeComponents},
        {"SCN", Op::StrokeComponents},
        {"g", Op::FillGray},
        {"G", Op::StrokeGray},
        {"rg", Op::FillRGB},
        {"RG", Op::StrokeRGB},
        {"k", Op::FillCMYK},
        {"K", Op::StrokeCMYK},
        {"Do", Op::DrawXObject},
        {"Tj", Op::ShowText},
        {"TJ", Op::ShowArray},
        {"'", Op::Quote},
        {"\"", Op::DoubleQuote},
    };
    return table;
}

using Kind = ContentOperand::Kind;

class Interpreter : public ContentOperatorSink {
  public:
    Interpreter(const std::string& data, QPDFObjectHandle resources, FontProvider& fonts,
                InterpretedContent& out)
        : data_(data), resources_(resources), fonts_(fonts), out_(out) {}

    void Operator(const ContentOperator& op) override {
        const auto& table = OperatorTable();
        auto found = table.find(op.name);
        if (found == table.end()) return;
        try {
            Run(found->second, op);
        } catch (const std::bad_alloc&) {
            throw;  // ends the parse: the content was not read whole
        } catch (const std::exception&) {
            // A damaged resource behind an operator: the operator has no effect, the content goes on.
        }
    }

    void Finish() {
        out_.openSaves = static_cast<int>(saved_.size() + overflowSaves_);
        out_.endsInTextObject = inText_;
    }

  private:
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
    QPDFObjectHandle Resource(const char* category, const std::string& name) {
        if (!resources_.isDictionary()) return QPDFObjectHandle::newNull();
        QPDFObjectHandle dict = resources_.getKey(category);
        if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
        return dict.getKey(name);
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
                break;
            case Op::Restore:
                if (overflowSaves_ > 0) {
                    --overflowSaves_;
                } else if (!saved_.empty()) {
                    state_ = std::move(saved_.back());
                    saved_.pop_back();
                } else {
                    out_.unmatchedRestores.emplace_back(op.start, op.end);
                }
                break;
            case Op::Concat:
                if (Numbers(op, 6, v))
                    state_.ctm = Concat(Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}, state_.ctm);
                break;
            case Op::BeginText:
                inText_ = true;
                textMatrix_ = lineMatrix_ = kIdentity;
                break;
            case Op::EndText:
                inText_ = false;
                break;
            case Op::SetTextMatrix:
                if (Numbers(op, 6, v)) textMatrix_ = lineMatrix_ = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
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
                if (Numbers(op, 1, v)) text.charSpacing = v[0];
                break;
            case Op::WordSpacing:
                if (Numbers(op, 1, v)) text.wordSpacing = v[0];
                break;
            case Op::HorizontalScale:
                if (Numbers(op, 1, v)) text.horizontalScale = v[0] / 100.0;
                break;
            case Op::Leading:
                if (Numbers(op, 1, v)) text.leading = v[0];
                break;
            case Op::Rise:
                if (Numbers(op, 1, v)) text.rise = v[0];
                break;
            case Op::RenderMode:
                if (Numbers(op, 1, v)) text.renderMode = static_cast<int32_t>(v[0]);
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
                    paint.space = ResolveColourSpace(QPDFObjectHandle::newName(name->bytes), resources_);
                    paint.colour = InitialColour(*paint.space);
                }
                break;
            case Op::FillComponents:
            case Op::StrokeComponents: {
                PaintState& paint = code == Op::FillComponents ? state_.fill : state_.stroke;
                paint.colour = ReportColour(*paint.space, AllNumbers(op));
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
                    text.wordSpacing = first[0].number;
                    text.charSpacing = first[1].number;
                    MoveLine(0, -text.leading);
                    Show(op, ShowOperator::DoubleQuote);
                }
                break;
            }
        }
    }

    void MoveLine(double tx, double ty) {
        lineMatrix_ = Concat(Translation(tx, ty), lineMatrix_);
        textMatrix_ = lineMatrix_;
    }

    void SetDevice(bool fill, ColourSpace::Family family, int32_t space,
                   const std::vector<double>& components) {
        PaintState& paint = fill ? state_.fill : state_.stroke;
        paint.space = DeviceColourSpace(family);
        paint.colour = PackDeviceColour(space, components);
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
        state_.text.font = Select(Resource("/Font", first[0].bytes));
        state_.text.font.resourceName = first[0].bytes;
        state_.text.fontSize = first[1].number;
    }

    void SetExtGState(const ContentOperator& op) {
        const ContentOperand* name = Last(op, 1);
        if (!name || name->kind != Kind::Name) return;
        QPDFObjectHandle gs = Resource("/ExtGState", name->bytes);
        if (!gs.isDictionary()) return;
        QPDFObjectHandle font = gs.getKey("/Font");
        if (!font.isArray() || font.getArrayNItems() < 2 || !font.getArrayItem(1).isNumber()) return;
        state_.text.font = Select(font.getArrayItem(0));
        state_.text.fontSize = font.getArrayItem(1).getNumericValue();
    }

    void NoteTemplate(const ContentOperator& op) {
        const ContentOperand* name = Last(op, 1);
        if (!name || name->kind != Kind::Name) return;
        QPDFObjectHandle xobject = Resource("/XObject", name->bytes);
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
        const TextState& text = state_.text;
        const DecodedFont& font = FontOrFallback();
        TextRecord record;
        record.op = kind;
        record.start = op.start;
        record.end = op.end;
        record.fontSize = text.fontSize;
        record.horizontalScale = text.horizontalScale;
        record.charSpacing = text.charSpacing;
        record.wordSpacing = text.wordSpacing;
        record.fontResourceName = text.font.resourceName;
        if (kind == ShowOperator::DoubleQuote) {
            const ContentOperand* first = Last(op, 3);
            record.wordSpacingOperand = data_.substr(first[0].offset, first[0].length);
            record.charSpacingOperand = data_.substr(first[1].offset, first[1].length);
        }
        const ContentOperand& shown = op.operands.back();
        if (kind == ShowOperator::TJ) {
            for (const ContentOperand& item : shown.Items()) {
                if (item.kind == Kind::String) record.elements.push_back({true, item.bytes, 0});
                if (item.kind == Kind::Number) record.elements.push_back({false, {}, item.number});
            }
        } else {
            record.elements.push_back({true, shown.bytes, 0});
        }
        BuildPieces(record, font);

        double total = 0;
        for (size_t i = 0; i < record.pieces.size(); ++i)
            total += record.pieceWidth[i] - record.pieceAdvance[i];

        TPDFStack& s = record.stack;
        s.CTM = state_.ctm;
        s.TextMatrix = Concat(Matrix{text.horizontalScale, 0, 0, 1, 0, text.rise}, textMatrix_);
        s.FontSize = text.fontSize;
        s.DrawMode = text.renderMode;
        s.FillColorSpace = state_.fill.colour.space;
        s.FillColor = state_.fill.colour.value;
        s.StrokeColorSpace = state_.stroke.colour.space;
        s.StrokeColor = state_.stroke.colour.value;
        s.TextPresent = 1;
        s.PieceCount = static_cast<int32_t>(record.pieces.size());
        s.TextWidth = static_cast<float>(total);
        s.FontHandle = text.font.font ? text.font.handle : 0;
        s.SpaceWidth = static_cast<float>(font.SpaceWidth() * text.fontSize);
        s.CutAtPiece = 0;
        out_.records.push_back(std::move(record));

        // The glyphs and adjustments move the text matrix along the baseline; vertical fonts are laid
        // out the same way.
        textMatrix_ = Concat(Translation(total * text.horizontalScale, 0), textMatrix_);
    }

    void BuildPieces(TextRecord& record, const DecodedFont& font) {
        const TextState& text = state_.text;
        double advance = 0;
        size_t firstElement = 0;
        bool pendingAdjustment = false;
        std::vector<std::pair<double, double>> extents;
        auto addPiece = [&](size_t first, double width, std::u16string chars) {
            TPDFPiece piece{};
            piece.Advance = static_cast<float>(advance);
            piece.Width = static_cast<float>(width);
            piece.Length = static_cast<int32_t>(chars.size());
            record.pieces.push_back(piece);
            record.texts.push_back(std::move(chars));
            record.pieceFirstElement.push_back(first);
            record.pieceAdvance.push_back(advance);
            record.pieceWidth.push_back(width);
            record.unitExtents.push_back(std::move(extents));
            extents.clear();
        };
        for (size_t i = 0; i < record.elements.size(); ++i) {
            const ShownElement& element = record.elements[i];
            if (!element.isString) {
                advance += element.number / 1000.0 * text.fontSize;
                pendingAdjustment = true;
                continue;
            }
            glyphs_.clear();
            font.Decode(element.bytes, glyphs_);
            double width = 0;
            std::u16string chars;
            for (const DecodedGlyph& glyph : glyphs_) {
                const double start = width;
                width +=
                    glyph.width * text.fontSize + text.charSpacing + (glyph.wordSpace ? text.wordSpacing : 0);
                chars += glyph.text;
                extents.insert(extents.end(), glyph.text.size(), {start, width});
            }
            addPiece(firstElement, width, std::move(chars));
            advance = 0;
            firstElement = i + 1;
            pendingAdjustment = false;
        }
        if (pendingAdjustment) addPiece(firstElement, 0, {});
    }

    const std::string& data_;
    QPDFObjectHandle resources_;
    FontProvider& fonts_;
    InterpretedContent& out_;

    GraphicsState state_;
    std::vector<GraphicsState> saved_;
    size_t overflowSaves_ = 0;
    Matrix textMatrix_ = kIdentity;
    Matrix lineMatrix_ = kIdentity;
    bool inText_ = false;
    std::map<QPDFObjGen, FontSelection> fontCache_;
    std::shared_ptr<const DecodedFont> fallback_;
    std::set<QPDFObjGen> seenTemplates_;
    std::vector<DecodedGlyph> glyphs_;
};

}  // namespace

InterpretedContent InterpretContent(const std::string& data, QPDFObjectHandle resources,
                                    FontProvider& fonts) {
    InterpretedContent out;
    Interpreter interpreter(data, resources, fonts, out);
    const ParseSummary summary = ParseContentOperators(data, interpreter);
    interpreter.Finish();
    out.lastOperatorEnd = summary.lastOperatorEnd;
    out.complete = summary.complete;
    return out;
}

}  // namespace pdfengine
