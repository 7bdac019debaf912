// A scripted stand-in for the engine library: the exports of include/dynapdf/dynapdf_exports.h over pages
// that each hold one text record of a given text, with a log of every call and switches that make single
// calls fail. The tests load it through the real binding, like the run loads the engine, and reach the
// control functions (stub*) with dlsym.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "digest/md5.h"
#include "dynapdf/dynapdf_exports.h"

// dlsym looks for the plain name, so C linkage has to prevent mangling, and default visibility
// keeps the symbol exported in a build that hides symbols.
#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {

// Keeps the log in ASCII: each unit from 0x80 up becomes one question mark, so a surrogate pair
// shows as two.
std::string Narrow(const uint16_t* text, int32_t len) {
    std::string out;
    for (int32_t i = 0; i < len; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

struct Instance {
    // 0 while no page is open.
    int32_t page = 0;
    std::string output;
    bool outputOpen = false;
    bool delivered = false;  // the open page's one record was read since the last InitStack
    // Owns the characters that piece points at. Both live in the instance because the caller still
    // reads them through the stack after pdfGetPageText has returned.
    std::u16string text;
    TPDFPiece piece{};
    std::vector<std::string> written;  // what the document would hold: links changed, texts written
};

struct StubState {
    // Keyed by the very address handed out as the handle, so erasing an entry ends the instance.
    std::map<void*, std::unique_ptr<Instance>> instances;
    std::map<int32_t, std::u16string> pageTexts;
    // A name stays in here until stubReset, so the call fails each time and not just once.
    std::set<std::string> failing;
    std::string log;
};

StubState& State() {
    static StubState state;
    return state;
}

void Log(const std::string& line) {
    State().log += line + "\n";
}
bool Fails(const char* call) {
    return State().failing.count(call) > 0;
}

// Casts without a check: inst has to come from pdfNewPDF and must not have been deleted.
Instance& Of(void* inst) {
    return *static_cast<Instance*>(inst);
}

// Logs an open of bytes in one line (line breaks written as \n) under call's name; its result.
int32_t LogBufferOpen(const char* call, const void* buffer, uint32_t size, int32_t pwdType, const char* pwd) {
    std::string shown;
    // The buffer need not end in a zero byte, so its length comes from size.
    for (const char c : std::string_view(static_cast<const char*>(buffer), size))
        shown += c == '\n' ? "\\n" : std::string(1, c);
    Log(std::string(call) + "(" + shown + "," + std::to_string(pwdType) + "," + pwd + ")");
    // The open calls report success as 0 and failure as a negative number, while calls such as
    // pdfDeletePDF use 1 and 0.
    return Fails(call) ? -1 : 0;
}

}  // namespace

// ---- control ----
STUB_API void stubReset() {
    // Destroys the instances that are still open as well, so handles from before the reset are no
    // longer valid.
    State() = StubState();
}
STUB_API void stubSetPageText(int32_t page, const char* text) {
    std::u16string wide;
    // Goes through unsigned char because a signed char would be extended: the byte 0xE9 would
    // become 0xFFE9 instead of 0x00E9.
    for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    State().pageTexts[page] = wide;
}
STUB_API void stubFail(const char* call) {
    State().failing.insert(call);
}
STUB_API const char* stubLog() {
    // Points into the log itself, so the text has to be copied before the next logged call or
    // reset.
    return State().log.c_str();
}

// ---- instances ----
DYNAPDF_API void* pdfNewPDF(void) {
    Log("pdfNewPDF");
    auto instance = std::make_unique<Instance>();
    // Taken before the move, after which instance is empty. The object stays at this address when
    // the map takes it over.
    void* handle = instance.get();
    State().instances[handle] = std::move(instance);
    return handle;
}
DYNAPDF_API int32_t pdfDeletePDF(void* inst) {
    Log("pdfDeletePDF");
    // The instance goes even if the call is set to fail; only the reported result differs.
    State().instances.erase(inst);
    return Fails("pdfDeletePDF") ? 0 : 1;
}

// ---- documents ----
DYNAPDF_API int32_t pdfCreateNewPDFA(void*, const char* outFile) {
    Log(std::string("pdfCreateNewPDFA(") + outFile + ")");
    return 1;
}
DYNAPDF_API int32_t pdfSetImportFlags(void*, uint32_t flags) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "pdfSetImportFlags(0x%08X)", flags);
    Log(buf);
    return 0;
}
DYNAPDF_API int32_t pdfOpenImportFileA(void*, const char* path, int32_t pwdType, const char* pwd) {
    // Logs the bare file name, so expected calls do not depend on the temporary folder of the
    // test.
    Log("pdfOpenImportFileA(" + std::filesystem::path(path).filename().string() + "," +
        std::to_string(pwdType) + "," + pwd + ")");
    return Fails("pdfOpenImportFileA") ? -1 : 0;
}
// Opens only a file whose digest is md5, as the engine does.
DYNAPDF_API int32_t pdfOpenImportFileCheckedA(void*, const char* path, const char* md5, int32_t pwdType,
                                              const char* pwd) {
    Log("pdfOpenImportFileCheckedA(" + std::filesystem::path(path).filename().string() + "," + md5 + "," +
        std::to_string(pwdType) + "," + pwd + ")");
    // Reads the file as it is now, which is how a replacement after the package check is noticed.
    // The separate result -2 tells a wrong file from one that cannot be opened.
    if (DigestToHex(FileDigest(path)) != md5) return -2;
    return Fails("pdfOpenImportFileCheckedA") ? -1 : 0;
}
DYNAPDF_API int32_t pdfOpenImportBuffer(void*, const void* buffer, uint32_t size, int32_t pwdType,
                                        const char* pwd) {
    return LogBufferOpen("pdfOpenImportBuffer", buffer, size, pwdType, pwd);
}
DYNAPDF_API int32_t pdfOpenImportSharedBuffer(void*, const void* buffer, uint32_t size, int32_t pwdType,
                                              const char* pwd) {
    return LogBufferOpen("pdfOpenImportSharedBuffer", buffer, size, pwdType, pwd);
}
DYNAPDF_API int32_t pdfImportPDFFile(void*, int32_t destPage, double sx, double sy) {
    Log("pdfImportPDFFile(" + std::to_string(destPage) + "," + std::to_string(sx) + "," + std::to_string(sy) +
        ")");
    return 1;
}
DYNAPDF_API int32_t pdfCloseImportFile(void*) {
    Log("pdfCloseImportFile");
    return 1;
}
DYNAPDF_API int32_t pdfHaveOpenDoc(void*) {
    Log("pdfHaveOpenDoc");
    return Fails("pdfHaveOpenDoc") ? 0 : 1;
}
DYNAPDF_API int32_t pdfSetOnErrorProc(void*, const void* data, TPDFErrorProc proc) {
    Log(std::string("pdfSetOnErrorProc(") + (data ? "data" : "null") + "," + (proc ? "proc" : "null") + ")");
    return 1;
}
DYNAPDF_API int32_t pdfOpenOutputFileA(void* inst, const char* path) {
    Log("pdfOpenOutputFileA(" + std::filesystem::path(path).filename().string() + ")");
    // Leaves outputOpen false, so a pdfCloseFile after a failed open fails too.
    if (Fails("pdfOpenOutputFileA")) return 0;
    Of(inst).output = path;
    Of(inst).outputOpen = true;
    return 1;
}
// Writes what the document holds into a temporary file beside the target and renames it over the target,
// as the real engine does, so that a failed write leaves the old file.
DYNAPDF_API int32_t pdfCloseFile(void* inst) {
    Log("pdfCloseFile");
    Instance& in = Of(inst);
    if (Fails("pdfCloseFile") || !in.outputOpen) return 0;
    in.outputOpen = false;
    const std::string temp = in.output + ".partial";
    {
        // The block ends the stream's life, so the file is written out and closed before it is
        // renamed.
        std::ofstream out(temp, std::ios::binary);
        out << "rebranded\n";
        for (const auto& line : in.written) out << line << "\n";
        if (!out) return 0;
    }
    // With an error code the rename does not throw, and a failure leaves this C function as a
    // plain 0.
    std::error_code ec;
    std::filesystem::rename(temp, in.output, ec);
    return ec ? 0 : 1;
}

// ---- pages and links ----
DYNAPDF_API int32_t pdfEditPage(void* inst, int32_t page) {
    Log("pdfEditPage(" + std::to_string(page) + ")");
    Of(inst).page = page;
    return 1;
}
DYNAPDF_API int32_t pdfEndPage(void* inst) {
    Log("pdfEndPage");
    Of(inst).page = 0;
    return 1;
}
DYNAPDF_API int32_t pdfChangeLinkAnnot(void* inst, int32_t handle, const char* url) {
    Log("pdfChangeLinkAnnot(" + std::to_string(handle) + "," + url + ")");
    Of(inst).written.push_back("link " + std::to_string(handle) + " " + url);
    return 0;
}

// ---- text records: each page holds at most one record, its text in one piece ----
DYNAPDF_API int32_t pdfInitStack(void* inst, TPDFStack* stack) {
    Log("pdfInitStack");
    if (Fails("pdfInitStack")) return 0;
    std::memset(stack, 0, sizeof *stack);
    // Rewinds the page: its record can be read once more.
    Of(inst).delivered = false;
    return 1;
}
DYNAPDF_API int32_t pdfGetPageText(void* inst, TPDFStack* stack) {
    Instance& in = Of(inst);
    auto it = State().pageTexts.find(in.page);
    // Cleared even when there is nothing to deliver, so the stack keeps no pointer to an earlier
    // piece.
    std::memset(stack, 0, sizeof *stack);
    // A page without text and a page already read both answer 0, which is how a caller's reading
    // loop ends.
    if (in.delivered || it == State().pageTexts.end()) return 0;
    in.delivered = true;
    // Has to be filled before piece is built, which takes its pointer and length from it. At 0.5
    // per character "ACME" is 2.0 wide, the same measure that pdfGetTextWidthExW uses.
    in.text = it->second;
    in.piece = TPDFPiece{0.0f, reinterpret_cast<const uint16_t*>(in.text.data()),
                         static_cast<int32_t>(in.text.size()), 0.5f * static_cast<float>(in.text.size())};
    stack->CTM = Matrix{1, 0, 0, 1, 0, 0};
    stack->TextMatrix = Matrix{12, 0, 0, 12, 72, 700};
    stack->FontSize = 1.0;
    stack->TextPresent = 1;
    stack->Pieces = &in.piece;
    stack->PieceCount = 1;
    stack->TextWidth = in.piece.Width;
    stack->FontHandle = 1;
    stack->SpaceWidth = 0.25f;
    return 1;
}
DYNAPDF_API int32_t pdfReplacePageTextA(void*, const char* newText, TPDFStack*) {
    Log(std::string("pdfReplacePageTextA(") + newText + ")");
    return 1;
}
DYNAPDF_API int32_t pdfFlushPageContent(void*, TPDFStack*) {
    Log("pdfFlushPageContent");
    return 1;
}

// ---- templates: none ----
DYNAPDF_API int32_t pdfGetTemplCount(void*) {
    return 0;
}
DYNAPDF_API int32_t pdfEditTemplate(void*, int32_t) {
    return 0;
}
DYNAPDF_API int32_t pdfGetTemplHandle(void*) {
    return -1;
}
DYNAPDF_API int32_t pdfEditTemplate2(void*, int32_t) {
    return 0;
}
DYNAPDF_API int32_t pdfEndTemplate(void*) {
    return 1;
}

// ---- fonts and writing ----
DYNAPDF_API int32_t fntGetFont(int32_t handle, TPDFFontInfo* info) {
    Log("fntGetFont(" + std::to_string(handle) + ")");
    // Leaves info as the caller passed it.
    if (Fails("fntGetFont")) return 0;
    *info = TPDFFontInfo{0, "Helvetica", 0, 0.0f};
    return 1;
}
DYNAPDF_API int32_t pdfSetFontExA(void*, const char* family, int32_t, double, int32_t, int32_t) {
    Log(std::string("pdfSetFontExA(") + family + ")");
    return 1;
}
DYNAPDF_API int32_t pdfSetFontA(void*, const char* family, int32_t, double, int32_t, int32_t) {
    Log(std::string("pdfSetFontA(") + family + ")");
    return 1;
}
DYNAPDF_API int32_t pdfSetFillColorSpace(void*, int32_t) {
    return 0;
}
DYNAPDF_API int32_t pdfSetFillColor(void*, uint32_t) {
    return 0;
}
DYNAPDF_API int32_t pdfSetStrokeColorSpace(void*, int32_t) {
    return 0;
}
DYNAPDF_API int32_t pdfSetStrokeColor(void*, uint32_t) {
    return 0;
}
DYNAPDF_API int32_t pdfSetTextDrawMode(void*, int32_t) {
    return 0;
}
DYNAPDF_API int32_t pdfChangeFontSize(void*, double) {
    return 0;
}
DYNAPDF_API int32_t pdfWriteTextMatrixExW(void* inst, const Matrix*, const uint16_t* text, int32_t len) {
    const std::string narrow = Narrow(text, len);
    Log("pdfWriteTextMatrixExW(" + narrow + ")");
    // Notes the page open at this moment, which gives lines such as "text 1 Zed" in the output
    // file. pdfCloseFile writes them in the order of the calls.
    Of(inst).written.push_back("text " + std::to_string(Of(inst).page) + " " + narrow);
    return 1;
}
DYNAPDF_API double pdfGetTextWidthExW(void*, const uint16_t*, int32_t len) {
    return 0.5 * len;
}

// ---- inspection ----
DYNAPDF_API int32_t pdfGetPageCount(void*) {
    // Counts the pages that were given a text, whatever their numbers: a text on page 3 alone
    // gives 1.
    return static_cast<int32_t>(State().pageTexts.size());
}
DYNAPDF_API int32_t pdfGetAnnotCount(void*) {
    return 0;
}
DYNAPDF_API int32_t pdfGetAnnotInfoA(void*, int32_t, int32_t*, int32_t*, char*, int32_t) {
    return -1;
}
