// libfakepdf.so: the engine library's exports over a scripted description of one open page (FakeState).
// Every call is logged; removals and writes are kept so a test can lay out what the page would show.
#include <cstring>
#include <string>

#include "dynapdf/dynapdf_exports.h"
#include "tests/textedit/fake_pdf_control.h"

namespace {

// The one state behind all exports, which ignore the instance handle. The last entry of Open is
// the content being worked on, and Open must not be empty because Log reads that entry.
FakeState State;
int Instance = 0;  // pdfNewPDF hands out its address

// The returned reference is good only until the next Log, which may move the vector. The entry
// carries the content open at this moment, so an EditTemplate call is logged under the parent and
// an EndTemplate call under the template it closes.
FakeCall& Log(const char* name, std::vector<double> args = {}) {
    State.Calls.push_back(FakeCall{name, std::move(args), {}, {}, State.Open.back()});
    ++State.CallCounts[name];
    return State.Calls.back();
}

// True when this call of `name` is the one the script makes fail.
bool Fails(const char* name, int32_t failingCall) {
    // Relies on Log having counted the call already. Counting starts at 1: with failingCall 2 the
    // first call passes, the second fails and the third passes again; 0 turns the failure off.
    return failingCall > 0 && State.CallCounts[name] == failingCall;
}

// Makes a copy, so log entries stay valid after the caller's buffer is gone.
std::u16string Utf16(const uint16_t* text, int32_t len) {
    return text != nullptr && len > 0 ? std::u16string(reinterpret_cast<const char16_t*>(text), len)
                                      : std::u16string();
}

float PieceWidth(const FakePiece& piece) {
    return piece.Width >= 0.0f ? piece.Width : static_cast<float>(piece.Text.size() * State.DefaultCharWidth);
}

int32_t SelectFont(const char* name, const char* family, int32_t style, double size, int32_t embed,
                   int32_t codePage) {
    FakeCall& call = Log(
        name, {static_cast<double>(style), size, static_cast<double>(embed), static_cast<double>(codePage)});
    call.Str = family;
    // A missing family leaves ActiveFamily as it was, so later measuring and writing go on with
    // the widths of the previous font. Failure is negative here, and 0 means success.
    if (State.MissingFamilies.count(family) != 0) return -1;
    State.ActiveFamily = family;
    return 0;
}

int32_t SetState(const char* name, double value) {
    Log(name, {value});
    return 0;
}

}  // namespace

extern "C" {

// SetUp finds this by its plain name through dlsym, which needs the C linkage of this block.
FakeState* fakeState() {
    return &State;
}

// Creating and deleting an instance neither logs nor touches State, so a script prepared
// beforehand survives both.
void* pdfNewPDF(void) {
    return &Instance;
}
int32_t pdfDeletePDF(void*) {
    return 1;
}

int32_t pdfInitStack(void*, TPDFStack* stack) {
    Log("InitStack");
    if (Fails("InitStack", State.FailInitStackCall)) return 0;
    // Each content has its own cursor, so starting to read a template does not disturb the
    // position on the page.
    State.Cursor[State.Open.back()] = 0;
    stack->CutAtPiece = 0;
    return 1;
}

int32_t pdfGetPageText(void*, TPDFStack* stack) {
    const int32_t content = State.Open.back();
    FakeContent* source = State.Content(content);
    int32_t& cursor = State.Cursor[content];
    const bool delivered = source != nullptr && cursor < static_cast<int32_t>(source->Records.size());
    // Logged before the cursor moves, so the second argument is the index of the record delivered,
    // or the record count once reading has run past the end.
    Log("GetPageText", {delivered ? 1.0 : 0.0, static_cast<double>(cursor)});
    stack->CutAtPiece = 0;
    if (!delivered) {
        // As the engine library does: only a content without any record leaves TextPresent zero; past the
        // last record the stack keeps what it held.
        if (cursor == 0) stack->TextPresent = 0;
        return 0;
    }
    // From here the cursor is one past the delivered record, which pdfReplacePageTextA counts on.
    const FakeRecord& record = source->Records[cursor++];
    // These buffers are reused, so the pieces of the previous record are invalid once another one
    // is delivered.
    State.Delivered.clear();
    State.DeliveredTexts.clear();
    if (State.TextsInOneBlock) {
        // The whole block is joined before a pointer into it is taken, since a growing string
        // could move its characters. Pieces "ab" and "cd" become "abcd", with pointers at 0 and 2
        // and no terminator between them.
        for (const FakePiece& piece : record.Pieces) State.DeliveredTexts += piece.Text;
    }
    float textWidth = 0.0f;
    size_t inBlock = 0;
    for (const FakePiece& piece : record.Pieces) {
        const char16_t* text = piece.Text.data();
        if (State.TextsInOneBlock) {
            text = State.DeliveredTexts.data() + inBlock;
            inBlock += piece.Text.size();
        }
        State.Delivered.push_back(TPDFPiece{piece.Advance, reinterpret_cast<const uint16_t*>(text),
                                            static_cast<int32_t>(piece.Text.size()), PieceWidth(piece)});
        // An advance counts against the width, as in the layout: widths 1.5 and 1.0 with advances
        // 0 and -0.25 make 2.75.
        textWidth += PieceWidth(piece) - piece.Advance;
    }
    stack->CTM = record.CTM;
    stack->TextMatrix = record.TextMatrix;
    stack->FontSize = record.FontSize;
    stack->DrawMode = record.DrawMode;
    stack->FillColorSpace = record.FillColorSpace;
    stack->StrokeColorSpace = record.StrokeColorSpace;
    stack->FillColor = record.FillColor;
    stack->StrokeColor = record.StrokeColor;
    stack->TextPresent = 1;
    // Taken after the last push_back, because growth would have moved the array.
    stack->Pieces = State.Delivered.data();
    stack->PieceCount = static_cast<int32_t>(State.Delivered.size());
    // A script may state a width of its own that differs from the sum of its pieces.
    stack->TextWidth = record.TextWidth.value_or(textWidth);
    stack->FontHandle = record.FontHandle;
    stack->SpaceWidth = record.SpaceWidth;
    return 1;
}

int32_t pdfReplacePageTextA(void*, const char* newText, TPDFStack* stack) {
    const int32_t content = State.Open.back();
    // The removal applies to the record delivered last in this content; it is -1 if none was
    // delivered since InitStack.
    const int32_t record = State.Cursor[content] - 1;
    FakeCall& call =
        Log("ReplacePageTextA", {static_cast<double>(stack->CutAtPiece), static_cast<double>(record)});
    call.Str = newText;
    // Only noted, so reading the content again gives the same records. The new text goes to the
    // log alone and does not appear in the laid-out page.
    State.Removals.push_back(FakeRemoval{content, record, stack->CutAtPiece});
    return 1;
}

int32_t pdfFlushPageContent(void*, TPDFStack*) {
    Log("FlushPageContent");
    if (Fails("FlushPageContent", State.FailFlushCall)) return 0;
    // Keeps the order in which contents were flushed; a call made to fail is logged but not
    // entered here.
    State.Flushed.push_back(State.Open.back());
    return 1;
}

// Not logged: the binding asks after every InitStack of a search, which the call logs of the tests leave out.
int32_t pdfIsContentReadWhole(void*) {
    return State.NotReadWhole.count(State.Open.back()) > 0 ? 0 : 1;
}
// The text belongs to State and stays valid while the entry for this content is unchanged.
const char* pdfGetLastErrorA(void*) {
    auto reason = State.NotReadWhole.find(State.Open.back());
    return reason != State.NotReadWhole.end() ? reason->second.c_str() : "";
}

int32_t pdfGetTemplCount(void*) {
    Log("GetTemplCount");
    const FakeContent* content = State.Content(State.Open.back());
    return content ? static_cast<int32_t>(content->Templates.size()) : 0;
}

int32_t pdfEditTemplate(void*, int32_t index) {
    Log("EditTemplate", {static_cast<double>(index)});
    if (Fails("EditTemplate", State.FailEditTemplateCall)) return 0;
    const FakeContent* content = State.Content(State.Open.back());
    if (content == nullptr || index < 0 || index >= static_cast<int32_t>(content->Templates.size())) return 0;
    // The index counts within the open content's own templates. With Templates {5} on the page,
    // index 0 makes Open {-1, 5}, while index 1 returns 0 and leaves Open alone.
    State.Open.push_back(content->Templates[index]);
    return 1;
}

int32_t pdfGetTemplHandle(void*) {
    Log("GetTemplHandle");
    return State.Open.back();
}

// Opens by handle from wherever the caller stands; the template need not be listed in the open
// content.
int32_t pdfEditTemplate2(void*, int32_t handle) {
    Log("EditTemplate2", {static_cast<double>(handle)});
    if (Fails("EditTemplate2", State.FailEditTemplate2Call) || State.Content(handle) == nullptr) return 0;
    State.Open.push_back(handle);
    return 1;
}

int32_t pdfEndTemplate(void*) {
    Log("EndTemplate");
    // The bottom entry is never popped, so there is a current content at all times.
    if (State.Open.size() <= 1) return 0;
    State.Open.pop_back();
    return 1;
}

int32_t fntGetFont(int32_t handle, TPDFFontInfo* info) {
    Log("GetFont", {static_cast<double>(handle)});
    auto it = State.Fonts.find(handle);
    // An unknown handle leaves info untouched; for a known one without a name, BaseFont is set to
    // null.
    if (it == State.Fonts.end()) return 0;
    info->Flags = it->second.Flags;
    info->BaseFont = it->second.BaseFont ? it->second.BaseFont->c_str() : nullptr;
    info->FontKind = it->second.FontKind;
    info->ItalicAngle = it->second.ItalicAngle;
    return 1;
}

int32_t pdfSetFontExA(void*, const char* family, int32_t style, double size, int32_t embed,
                      int32_t codePage) {
    return SelectFont("SetFontExA", family, style, size, embed, codePage);
}

int32_t pdfSetFontA(void*, const char* family, int32_t style, double size, int32_t embed, int32_t codePage) {
    return SelectFont("SetFontA", family, style, size, embed, codePage);
}

int32_t pdfSetFillColorSpace(void*, int32_t space) {
    return SetState("SetFillColorSpace", space);
}
// A double holds every 32-bit value exactly, so the logged colour can be compared without
// tolerance.
int32_t pdfSetFillColor(void*, uint32_t color) {
    return SetState("SetFillColor", color);
}
int32_t pdfSetStrokeColorSpace(void*, int32_t space) {
    return SetState("SetStrokeColorSpace", space);
}
int32_t pdfSetStrokeColor(void*, uint32_t color) {
    return SetState("SetStrokeColor", color);
}
int32_t pdfSetTextDrawMode(void*, int32_t mode) {
    return SetState("SetTextDrawMode", mode);
}
int32_t pdfChangeFontSize(void*, double size) {
    return SetState("ChangeFontSize", size);
}

int32_t pdfWriteTextMatrixExW(void*, const Matrix* m, const uint16_t* text, int32_t len) {
    FakeCall& call =
        Log("WriteTextMatrixExW", {m->a, m->b, m->c, m->d, m->x, m->y, static_cast<double>(len)});
    call.Text = Utf16(text, len);
    double fontSize = 0.0;
    // The size comes from the latest ChangeFontSize in the log, whichever content it was made in;
    // the size passed with a font is not considered, and without such a call it stays 0.
    for (auto it = State.Calls.rbegin(); it != State.Calls.rend(); ++it) {
        if (it->Name == "ChangeFontSize") {
            fontSize = it->Args[0];
            break;
        }
    }
    // The character width is fixed at the moment of writing, so a later font change does not alter
    // how this text is laid out.
    State.Writes.push_back(FakeWrite{State.Open.back(), *m, call.Text, State.ActiveFamily,
                                     State.CharWidthOf(State.ActiveFamily), fontSize});
    return 1;
}

// Uses the same character width as a write does, so measured and drawn text agree. Font size and
// matrix play no part: four characters of width 0.5 measure 2.0.
double pdfGetTextWidthExW(void*, const uint16_t* text, int32_t len) {
    FakeCall& call = Log("GetTextWidthExW", {static_cast<double>(len)});
    call.Text = Utf16(text, len);
    return len > 0 ? len * State.CharWidthOf(State.ActiveFamily) : 0.0;
}

}  // extern "C"
