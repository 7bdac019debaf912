// CPDFEditText: writing text in the graphics state of the record in the stack, and choosing its font.
#include <cstring>
#include <string>

#include "platform/app_error.h"
#include "textedit/font_name.h"
#include "textedit/matrix.h"
#include "textedit/pdf_edit_text.h"

namespace {

constexpr uint32_t FlagFixedPitch = 1;
constexpr uint32_t FlagItalic = 64;
constexpr uint32_t FlagForceBold = 0x40000;
constexpr int32_t FontKindType1 = 3;  // Type 1 or CFF programs, where "force bold" means something

// The size handed with a selection; the record's own size follows with ChangeFontSize.
constexpr double SelectionSize = 10.0;
constexpr int32_t SelectionCodePage = 39;

}  // namespace

// Draws count code units at m and moves m to the end of what was drawn. A fitted value (fit set) is drawn
// condensed and smaller on the same baseline, and m moves by its narrower width. While the fit measures, the
// text is only measured; while styles are collected, nothing is done.
void CPDFEditText::WriteText(Matrix& m, const uint16_t* text, int32_t count, const FitFactors* fit) {
    if (CollectingStyles) return;
    SelectFont();
    const auto* units = reinterpret_cast<const char16_t*>(text);
    if (Measuring) {
        PDF.ChangeFontSize(Stack.FontSize);
        AdvanceMatrix(m, PDF.GetTextWidthExW(units, count));
        NoteWrite(m);
        return;
    }
    PDF.SetFillColorSpace(Stack.FillColorSpace);
    PDF.SetFillColor(Stack.FillColor);
    PDF.SetStrokeColorSpace(Stack.StrokeColorSpace);
    PDF.SetStrokeColor(Stack.StrokeColor);
    PDF.SetTextDrawMode(static_cast<int8_t>(Stack.DrawMode));
    PDF.ChangeFontSize(Stack.FontSize);
    if (fit == nullptr) {
        PDF.WriteTextMatrixExW(m, units, count);
        AdvanceMatrix(m, PDF.GetTextWidthExW(units, count));
        return;
    }
    PDF.WriteTextMatrixExW(FittedMatrix(m, *fit), units, count);
    AdvanceMatrix(m, PDF.GetTextWidthExW(units, count) * fit->Width());
}

// The width of count code units drawn in the record's font and size, as WriteText moves by it.
double CPDFEditText::MeasureText(const uint16_t* text, int32_t count) {
    SelectFont();
    PDF.ChangeFontSize(Stack.FontSize);
    return PDF.GetTextWidthExW(reinterpret_cast<const char16_t*>(text), count);
}

// Makes a system font like the record's font the active one; the selection is cached per font handle.
void CPDFEditText::SelectFont() {
    if (Stack.FontHandle == ActiveFont) return;
    TPDFFontInfo info{};
    if (!PDF.GetFont(Stack.FontHandle, info)) throw AppError("Out of memory!");

    int32_t style = 0;
    if (info.ItalicAngle != 0.0f || (info.Flags & FlagItalic) != 0) style |= StyleItalic;
    if (info.FontKind == FontKindType1 && (info.Flags & FlagForceBold) != 0) style |= StyleBold;
    const char* name = info.BaseFont != nullptr ? info.BaseFont : "Arial";
    std::string family;
    SplitFontName(name, static_cast<int32_t>(std::strlen(name)), family, style);

    if (PDF.SetFontExA(family, style, SelectionSize, true, SelectionCodePage) < 0) {
        const char* fallback = (info.Flags & FlagFixedPitch) != 0 ? "Courier New" : "Arial";
        if (PDF.SetFontA(fallback, style, SelectionSize, true, SelectionCodePage) < 0) throw AppError("-1");
    }
    ActiveFont = Stack.FontHandle;
}
