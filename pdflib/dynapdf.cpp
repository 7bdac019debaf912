/*
 * Loads the PDF engine library at run time and forwards the methods of TPDF to its C exports. The
 * first live object loads the module, later ones share it, and the release of the last one frees
 * it; the count and the module pointer are guarded by StateLock. Each forwarding call looks up its
 * export by slot on first use and keeps the address in slots_. ResolveFunction throws when an
 * export is missing, while OptionalFunction returns null and leaves the fallback to its caller.
 * Lookups through slots_ and the forwarded calls run without the lock.
 */
#include "pdflib/dynapdf.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/app_error.h"
#include "platform/module_loader.h"

const char* const TPDF::DefaultLibraryName = "libdynapdf.so";

namespace {

// The module shared by every live TPDF and the number of live objects. Separate TPDF objects may be
// created and released in separate threads (the batch), so both are kept under one lock.
std::mutex StateLock;
void* LibraryModule = nullptr;  // not cleared on release: the next load overwrites it
// Going from 0 to 1 loads the module and from 1 to 0 frees it, so each count has to be taken back
// exactly once.
int32_t LiveInstances = 0;

// Slot indices; kExportNames gives each slot's export name in the same order.
enum ExportSlot : int {
    kCreateNewPDFA,
    kSetImportFlags,
    kOpenImportFileA,
    kImportPDFFile,
    kCloseImportFile,
    kEditPage,
    kChangeLinkAnnot,
    kEndPage,
    kHaveOpenDoc,
    kSetOnErrorProc,
    kOpenOutputFileA,
    kCloseFile,
    kInitStack,
    kGetPageText,
    kReplacePageTextA,
    kFlushPageContent,
    kGetTemplCount,
    kEditTemplate,
    kGetTemplHandle,
    kEditTemplate2,
    kEndTemplate,
    kGetFont,
    kSetFontExA,
    kSetFontA,
    kSetFillColorSpace,
    kSetFillColor,
    kSetStrokeColorSpace,
    kSetStrokeColor,
    kSetTextDrawMode,
    kChangeFontSize,
    kWriteTextMatrixExW,
    kGetTextWidthExW,
    kGetPageCount,
    kGetAnnotCount,
    kGetAnnotInfoA,
    kGetLastErrorA,
    kIsContentReadWhole,
    kOpenImportBuffer,
    kGetTextFontA,
    kOpenImportFileCheckedA,
    kOpenImportSharedBuffer,
    kExportSlotCount
};

// A new export needs its slot and its name at the same position in both lists. Two swapped names
// would still compile, and the call would then reach the wrong function with the wrong arguments.
constexpr const char* kExportNames[] = {
    "pdfCreateNewPDFA",
    "pdfSetImportFlags",
    "pdfOpenImportFileA",
    "pdfImportPDFFile",
    "pdfCloseImportFile",
    "pdfEditPage",
    "pdfChangeLinkAnnot",
    "pdfEndPage",
    "pdfHaveOpenDoc",
    "pdfSetOnErrorProc",
    "pdfOpenOutputFileA",
    "pdfCloseFile",
    "pdfInitStack",
    "pdfGetPageText",
    "pdfReplacePageTextA",
    "pdfFlushPageContent",
    "pdfGetTemplCount",
    "pdfEditTemplate",
    "pdfGetTemplHandle",
    "pdfEditTemplate2",
    "pdfEndTemplate",
    "fntGetFont",
    "pdfSetFontExA",
    "pdfSetFontA",
    "pdfSetFillColorSpace",
    "pdfSetFillColor",
    "pdfSetStrokeColorSpace",
    "pdfSetStrokeColor",
    "pdfSetTextDrawMode",
    "pdfChangeFontSize",
    "pdfWriteTextMatrixExW",
    "pdfGetTextWidthExW",
    "pdfGetPageCount",
    "pdfGetAnnotCount",
    "pdfGetAnnotInfoA",
    "pdfGetLastErrorA",
    "pdfIsContentReadWhole",
    "pdfOpenImportBuffer",
    "pdfGetTextFontA",
    "pdfOpenImportFileCheckedA",
    "pdfOpenImportSharedBuffer",
};
// Catches a name or slot added on one side only; it cannot see a wrong order.
static_assert(std::size(kExportNames) == kExportSlotCount);

// The export's own type, taken from its declaration, so that every call passes exactly the C ABI's types.
template <typename Function>
Function As(void* symbol) {
    // The cast is unchecked. Callers name the type with decltype(&pdfX), which reads only the
    // declaration and so needs no link to the library.
    return reinterpret_cast<Function>(symbol);
}

// bool results of the library: only the low 8 bits count.
bool Bool8(int32_t value) {
    // 0x100 is false here, as its low byte is 0, but true for Bool32; the choice between the two
    // has to follow the export's own result type.
    return (value & 0xFF) != 0;
}
// bool32 results: any non-zero value is true.
bool Bool32(int32_t value) {
    return value != 0;
}

// A null text becomes an empty string, so the library gets a readable pointer. The length is
// passed separately and is not adjusted.
const uint16_t* Utf16(const char16_t* text) {
    static const char16_t empty[] = u"";
    return reinterpret_cast<const uint16_t*>(text != nullptr ? text : empty);
}

// Undoes the count of a construction that failed after counting itself. Called with StateLock held.
void UncountFailedConstruction() {
    // Needed because C++ runs no destructor for an object whose constructor throws, so Release
    // would never take this count back. Taking StateLock here again would deadlock, as std::mutex
    // is not recursive.
    --LiveInstances;
    if (LiveInstances == 0) FreeModule(LibraryModule);
}

}  // namespace

TPDF::TPDF(const std::string& libraryName) {
    // Ties the class's own slot count to this list, so a new export has to be counted in both
    // places.
    static_assert(kSlotCount == kExportSlotCount);
    std::lock_guard lock(StateLock);
    // The library name matters only for the first live object; later ones share the loaded module
    // whatever name they pass.
    if (LiveInstances == 0) {
        LibraryModule = LoadModule(libraryName);
        // The message names the platform's engine file whatever name was passed.
        if (LibraryModule == nullptr) throw AppError("Error: Cannot find libdynapdf.so");
    }
    // Counted only after the load succeeded, so a failed load leaves the count at 0 and the next
    // construction tries again.
    ++LiveInstances;
    module_ = LibraryModule;

    // Creating the instance happens under the lock too, so no other thread can free the module in
    // between.
    auto newPDF = As<decltype(&pdfNewPDF)>(ModuleSymbol(module_, "pdfNewPDF"));
    if (newPDF == nullptr) {
        UncountFailedConstruction();
        throw AppError("Error loading function: pdfNewPDF");
    }
    instance_ = newPDF();
    if (instance_ == nullptr) {
        UncountFailedConstruction();
        throw AppError("Out of memory!");
    }
}

TPDF::~TPDF() {
    try {
        Release();
    } catch (...) {
        // A destructor must not raise; callers that want to see the failure call Release themselves.
    }
}

void TPDF::Release() {
    if (released_) return;
    // Set before anything that can throw: after a failed Release the destructor calls it again,
    // and that second call must not lower the count once more.
    released_ = true;
    std::lock_guard lock(StateLock);
    // Lowered ahead of the steps that can fail, so the object stops counting even when its
    // instance could not be deleted.
    --LiveInstances;
    auto deletePDF = As<decltype(&pdfDeletePDF)>(ModuleSymbol(module_, "pdfDeletePDF"));
    // On either failure the module stays loaded; the next construction at count 0 loads it again.
    if (deletePDF == nullptr) throw AppError("Error loading function: pdfDeletePDF");
    if (!Bool8(deletePDF(instance_))) throw AppError("Cannot delete PDF instance!");
    instance_ = nullptr;
    // Comes after the deletion, whose code lies in the module. With two live objects the first
    // Release leaves the count at 1 and the module loaded.
    if (LiveInstances == 0) FreeModule(LibraryModule);
}

int32_t TPDF::InstanceCount() {
    std::lock_guard lock(StateLock);
    return LiveInstances;
}

void TPDF::DiscardEngineTemporaryFiles() {
    std::lock_guard lock(StateLock);
    // The count has to be checked as well as the pointer, because the pointer keeps its old value
    // after the module is freed.
    if (LiveInstances == 0 || LibraryModule == nullptr) return;
    // A library without this export is passed over silently. Holding the lock through the call
    // keeps another thread's last Release from freeing the module meanwhile.
    if (void* discard = ModuleSymbol(LibraryModule, "pdfDiscardTemporaryFiles"))
        As<decltype(&pdfDiscardTemporaryFiles)>(discard)();
}

void* TPDF::ResolveFunction(int slot) {
    // Null means not found so far. A failed lookup stores nothing, so the next call searches and
    // throws again. The slot is used as an index unchecked and must be one of ExportSlot below
    // kExportSlotCount.
    if (slots_[slot] == nullptr) {
        slots_[slot] = ModuleSymbol(module_, kExportNames[slot]);
        if (slots_[slot] == nullptr) {
            throw AppError(std::string("Error loading function: \"") + kExportNames[slot] + "\"");
        }
    }
    return slots_[slot];
}

int32_t TPDF::CreateNewPDFA(const std::string& outFile) {
    // Strings go over as zero-terminated pointers into the caller's string, so text after an
    // embedded zero byte is lost to the library.
    return As<decltype(&pdfCreateNewPDFA)>(ResolveFunction(kCreateNewPDFA))(instance_, outFile.c_str());
}

int32_t TPDF::SetImportFlags(uint32_t flags) {
    return As<decltype(&pdfSetImportFlags)>(ResolveFunction(kSetImportFlags))(instance_, flags);
}

int32_t TPDF::OpenImportFileA(const std::string& path, int8_t pwdType, const std::string& pwd) {
    // The password type is widened with its sign, so -1 arrives as -1 and not as 255.
    return As<decltype(&pdfOpenImportFileA)>(ResolveFunction(kOpenImportFileA))(
        instance_, path.c_str(), static_cast<int32_t>(pwdType), pwd.c_str());
}

int32_t TPDF::OpenImportFileCheckedA(const std::string& path, const std::string& md5, int8_t pwdType,
                                     const std::string& pwd) {
    return As<decltype(&pdfOpenImportFileCheckedA)>(ResolveFunction(kOpenImportFileCheckedA))(
        instance_, path.c_str(), md5.c_str(), static_cast<int32_t>(pwdType), pwd.c_str());
}

int32_t TPDF::OpenImportBuffer(const std::string& bytes, int8_t pwdType, const std::string& pwd) {
    // The library takes a 32-bit length; a buffer of 4294967296 bytes would otherwise be passed as
    // length 0. The size goes along with the pointer, so zero bytes inside the PDF do no harm.
    if (bytes.size() > UINT32_MAX) return -1;
    return As<decltype(&pdfOpenImportBuffer)>(ResolveFunction(kOpenImportBuffer))(
        instance_, bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(pwdType),
        pwd.c_str());
}

int32_t TPDF::OpenImportSharedBuffer(const std::string& bytes, int8_t pwdType, const std::string& pwd) {
    // The same limit as in OpenImportBuffer, tested before the lookup: an oversized buffer gives
    // -1 even if the library lacks the export. No copy of the bytes is made at this level.
    if (bytes.size() > UINT32_MAX) return -1;
    return As<decltype(&pdfOpenImportSharedBuffer)>(ResolveFunction(kOpenImportSharedBuffer))(
        instance_, bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(pwdType),
        pwd.c_str());
}

int32_t TPDF::ImportPDFFile(int32_t destPage, double scaleX, double scaleY) {
    return As<decltype(&pdfImportPDFFile)>(ResolveFunction(kImportPDFFile))(instance_, destPage, scaleX,
                                                                            scaleY);
}

bool TPDF::CloseImportFile() {
    return Bool8(As<decltype(&pdfCloseImportFile)>(ResolveFunction(kCloseImportFile))(instance_));
}

bool TPDF::EditPage(int32_t page) {
    return Bool8(As<decltype(&pdfEditPage)>(ResolveFunction(kEditPage))(instance_, page));
}

int32_t TPDF::ChangeLinkAnnot(int32_t handle, const std::string& url) {
    return As<decltype(&pdfChangeLinkAnnot)>(ResolveFunction(kChangeLinkAnnot))(instance_, handle,
                                                                                url.c_str());
}

bool TPDF::EndPage() {
    return Bool8(As<decltype(&pdfEndPage)>(ResolveFunction(kEndPage))(instance_));
}

bool TPDF::HaveOpenDoc() {
    return Bool8(As<decltype(&pdfHaveOpenDoc)>(ResolveFunction(kHaveOpenDoc))(instance_));
}

bool TPDF::SetOnErrorProc(const void* data, TPDFErrorProc proc) {
    return Bool8(As<decltype(&pdfSetOnErrorProc)>(ResolveFunction(kSetOnErrorProc))(instance_, data, proc));
}

bool TPDF::OpenOutputFileA(const std::string& path) {
    return Bool8(
        As<decltype(&pdfOpenOutputFileA)>(ResolveFunction(kOpenOutputFileA))(instance_, path.c_str()));
}

bool TPDF::CloseFile() {
    // Read as a 32-bit result, unlike the other calls around it: any non-zero value counts as
    // success.
    return Bool32(As<decltype(&pdfCloseFile)>(ResolveFunction(kCloseFile))(instance_));
}

bool TPDF::InitStack(TPDFStack& stack) {
    // The stack belongs to the caller and is handed over by address, here and in the page text
    // calls below, so the library works directly on the caller's record.
    return Bool8(As<decltype(&pdfInitStack)>(ResolveFunction(kInitStack))(instance_, &stack));
}

bool TPDF::GetPageText(TPDFStack& stack) {
    return Bool8(As<decltype(&pdfGetPageText)>(ResolveFunction(kGetPageText))(instance_, &stack));
}

bool TPDF::ReplacePageTextA(const std::string& newText, TPDFStack& stack) {
    return Bool8(As<decltype(&pdfReplacePageTextA)>(ResolveFunction(kReplacePageTextA))(
        instance_, newText.c_str(), &stack));
}

bool TPDF::FlushPageContent(TPDFStack& stack) {
    return Bool8(As<decltype(&pdfFlushPageContent)>(ResolveFunction(kFlushPageContent))(instance_, &stack));
}

int32_t TPDF::GetTemplCount() {
    return As<decltype(&pdfGetTemplCount)>(ResolveFunction(kGetTemplCount))(instance_);
}

bool TPDF::EditTemplate(int32_t index) {
    return Bool8(As<decltype(&pdfEditTemplate)>(ResolveFunction(kEditTemplate))(instance_, index));
}

int32_t TPDF::GetTemplHandle() {
    return As<decltype(&pdfGetTemplHandle)>(ResolveFunction(kGetTemplHandle))(instance_);
}

bool TPDF::EditTemplate2(int32_t handle) {
    return Bool8(As<decltype(&pdfEditTemplate2)>(ResolveFunction(kEditTemplate2))(instance_, handle));
}

bool TPDF::EndTemplate() {
    return Bool8(As<decltype(&pdfEndTemplate)>(ResolveFunction(kEndTemplate))(instance_));
}

bool TPDF::GetFont(int32_t handle, TPDFFontInfo& info) {
    // The font handle stands alone: this export takes no instance, and its result is a 32-bit one.
    return Bool32(As<decltype(&fntGetFont)>(ResolveFunction(kGetFont))(handle, &info));
}

int32_t TPDF::SetFontExA(const std::string& family, int32_t style, double size, bool embed,
                         int32_t codePage) {
    // embed is passed as exactly 1 or 0. The code page is a full 32-bit value here, while SetFontA
    // takes 8 bits and widens them with their sign.
    return As<decltype(&pdfSetFontExA)>(ResolveFunction(kSetFontExA))(instance_, family.c_str(), style, size,
                                                                      embed ? 1 : 0, codePage);
}

int32_t TPDF::SetFontA(const std::string& family, int32_t style, double size, bool embed, int8_t codePage) {
    return As<decltype(&pdfSetFontA)>(ResolveFunction(kSetFontA))(
        instance_, family.c_str(), style, size, embed ? 1 : 0, static_cast<int32_t>(codePage));
}

int32_t TPDF::SetFillColorSpace(int32_t space) {
    return As<decltype(&pdfSetFillColorSpace)>(ResolveFunction(kSetFillColorSpace))(instance_, space);
}

int32_t TPDF::SetFillColor(uint32_t color) {
    return As<decltype(&pdfSetFillColor)>(ResolveFunction(kSetFillColor))(instance_, color);
}

int32_t TPDF::SetStrokeColorSpace(int32_t space) {
    return As<decltype(&pdfSetStrokeColorSpace)>(ResolveFunction(kSetStrokeColorSpace))(instance_, space);
}

int32_t TPDF::SetStrokeColor(uint32_t color) {
    return As<decltype(&pdfSetStrokeColor)>(ResolveFunction(kSetStrokeColor))(instance_, color);
}

int32_t TPDF::SetTextDrawMode(int8_t mode) {
    // No range check is made here; a negative mode reaches the library as the same negative
    // number.
    return As<decltype(&pdfSetTextDrawMode)>(ResolveFunction(kSetTextDrawMode))(instance_,
                                                                                static_cast<int32_t>(mode));
}

int32_t TPDF::ChangeFontSize(double size) {
    return As<decltype(&pdfChangeFontSize)>(ResolveFunction(kChangeFontSize))(instance_, size);
}

int32_t TPDF::WriteTextMatrixExW(const Matrix& m, const char16_t* text, int32_t len) {
    // The length goes through as given, so a null text, replaced by an empty string, must not come
    // with a length that reads past it.
    return As<decltype(&pdfWriteTextMatrixExW)>(ResolveFunction(kWriteTextMatrixExW))(instance_, &m,
                                                                                      Utf16(text), len);
}

double TPDF::GetTextWidthExW(const char16_t* text, int32_t len) {
    return As<decltype(&pdfGetTextWidthExW)>(ResolveFunction(kGetTextWidthExW))(instance_, Utf16(text), len);
}

void* TPDF::OptionalFunction(int slot) {
    // Unlike ResolveFunction, a missing export gives null instead of an exception, so callers have
    // to test the result before using it. The miss is not remembered and is looked up again each
    // time.
    if (slots_[slot] == nullptr) slots_[slot] = ModuleSymbol(module_, kExportNames[slot]);
    return slots_[slot];
}

std::string TPDF::LastErrorMessage() {
    auto getLastError = As<decltype(&pdfGetLastErrorA)>(OptionalFunction(kGetLastErrorA));
    // An empty string stands for a missing export as well as for a null message. Otherwise the
    // text is copied, so the result does not depend on the library's own memory.
    if (getLastError == nullptr) return "";
    const char* message = getLastError(instance_);
    return message != nullptr ? message : "";
}

bool TPDF::IsContentReadWhole() {
    auto isContentReadWhole = As<decltype(&pdfIsContentReadWhole)>(OptionalFunction(kIsContentReadWhole));
    // A library without this export counts as having read the content whole, so callers see false
    // only when the library itself reports it.
    return isContentReadWhole == nullptr || isContentReadWhole(instance_) != 0;
}

int32_t TPDF::GetTextFont(const char16_t* text, int32_t len, std::string& font) {
    std::vector<char> names(256);
    auto getTextFont = As<decltype(&pdfGetTextFontA)>(OptionalFunction(kGetTextFontA));
    // Returns with font untouched, whereas a negative answer from the library below empties it.
    if (getTextFont == nullptr) return -1;
    const int32_t source =
        getTextFont(instance_, Utf16(text), len, names.data(), static_cast<int32_t>(names.size()));
    // Read up to the first zero byte, so the library has to end the names within the 256 bytes it
    // was given.
    font = source >= 0 ? std::string(names.data()) : std::string();
    return source;
}

int32_t TPDF::GetPageCount() {
    return As<decltype(&pdfGetPageCount)>(ResolveFunction(kGetPageCount))(instance_);
}

int32_t TPDF::GetAnnotCount() {
    return As<decltype(&pdfGetAnnotCount)>(ResolveFunction(kGetAnnotCount))(instance_);
}

bool TPDF::GetAnnotInfo(int32_t handle, AnnotInfo& info) {
    auto getAnnotInfo = As<decltype(&pdfGetAnnotInfoA)>(ResolveFunction(kGetAnnotInfoA));
    std::vector<char> uri(256);
    int32_t page = 0;
    int32_t isLink = 0;
    int32_t length =
        getAnnotInfo(instance_, handle, &page, &isLink, uri.data(), static_cast<int32_t>(uri.size()));
    // A negative length means failure; info is filled only at the end, so it keeps its former
    // contents whenever false is returned.
    if (length < 0) return false;
    // The length leaves out the closing zero: 255 characters just fit in 256 bytes, while 256 do
    // not. A URI of 300 is asked for again with 301 bytes.
    if (static_cast<size_t>(length) >= uri.size()) {
        // The URI was cut to the buffer: ask again with room for all of it.
        uri.assign(static_cast<size_t>(length) + 1, '\0');
        length =
            getAnnotInfo(instance_, handle, &page, &isLink, uri.data(), static_cast<int32_t>(uri.size()));
        if (length < 0) return false;
    }
    info.page = page;
    info.isLink = isLink != 0;
    // Bounded by the buffer in case the second answer is longer than the first: with 301 bytes at
    // most 300 are copied.
    info.uri.assign(uri.data(), std::min(static_cast<size_t>(length), uri.size() - 1));
    return true;
}
