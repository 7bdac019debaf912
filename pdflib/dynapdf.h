// TPDF: the binding to the PDF engine library. The library module is loaded once per process and shared by
// all live TPDF objects (InstanceCount); each object owns one library instance and resolves each export by
// name on the first call of the method that uses it.
//
// Failures are raised as AppError with the messages the callers show:
//   "Error: Cannot find libdynapdf.so"          the library cannot be loaded
//   "Error loading function: pdfNewPDF"          pdfNewPDF is not exported
//   "Out of memory!"                             pdfNewPDF returned no instance
//   "Error loading function: \"<name>\""        a method's export is missing (each call, until found)
//   "Error loading function: pdfDeletePDF"       pdfDeletePDF is not exported (raised by Release)
//   "Cannot delete PDF instance!"                pdfDeletePDF reported failure (raised by Release)
#pragma once

#include <cstdint>
#include <string>

#include "dynapdf/dynapdf_exports.h"
#include "dynapdf/pdf_records.h"

class TPDF {
  public:
    // The library file name the run passes: the platform's name of the engine library.
    static const char* const DefaultLibraryName;  // "libdynapdf.so"

    explicit TPDF(const std::string& libraryName = DefaultLibraryName);
    // Destroying an object that was not released releases it, swallowing any error.
    ~TPDF();
    TPDF(const TPDF&) = delete;
    TPDF& operator=(const TPDF&) = delete;

    // Deletes the instance and, for the last live object, releases the module. Raises the errors above.
    // After the first call (also one that raised) the object counts as released; later calls do nothing.
    void Release();

    static int32_t InstanceCount();

    // For a program ending on a signal, from any thread: has the loaded engine remove the temporary files
    // of the outputs it is writing (pdfDiscardTemporaryFiles). Nothing when no engine is loaded or it
    // lacks the export.
    static void DiscardEngineTemporaryFiles();

    int32_t CreateNewPDFA(const std::string& outFile);
    int32_t SetImportFlags(uint32_t flags);
    int32_t OpenImportFileA(const std::string& path, int8_t pwdType, const std::string& pwd);
    // The file at path when its MD5 digest (lower-case hexadecimal) is exactly md5: -2 when it is not, other
    // negative values when it cannot be opened.
    int32_t OpenImportFileCheckedA(const std::string& path, const std::string& md5, int8_t pwdType,
                                   const std::string& pwd);
    // The document held in bytes (the engine takes its own copy); < 0: cannot open.
    int32_t OpenImportBuffer(const std::string& bytes, int8_t pwdType, const std::string& pwd);
    // The same, read where the bytes are: they stay unchanged and alive until this object is released.
    int32_t OpenImportSharedBuffer(const std::string& bytes, int8_t pwdType, const std::string& pwd);
    int32_t ImportPDFFile(int32_t destPage, double scaleX, double scaleY);
    bool CloseImportFile();
    bool EditPage(int32_t page);
    int32_t ChangeLinkAnnot(int32_t handle, const std::string& url);
    bool EndPage();
    bool HaveOpenDoc();
    bool SetOnErrorProc(const void* data, TPDFErrorProc proc);
    bool OpenOutputFileA(const std::string& path);
    bool CloseFile();  // bool32 result: any non-zero value is true
    bool InitStack(TPDFStack& stack);
    bool GetPageText(TPDFStack& stack);
    bool ReplacePageTextA(const std::string& newText, TPDFStack& stack);
    bool FlushPageContent(TPDFStack& stack);
    int32_t GetTemplCount();
    bool EditTemplate(int32_t index);
    int32_t GetTemplHandle();
    bool EditTemplate2(int32_t handle);
    bool EndTemplate();
    bool GetFont(int32_t handle, TPDFFontInfo& info);  // fntGetFont, no instance; bool32 result
    int32_t SetFontExA(const std::string& family, int32_t style, double size, bool embed, int32_t codePage);
    int32_t SetFontA(const std::string& family, int32_t style, double size, bool embed, int8_t codePage);
    int32_t SetFillColorSpace(int32_t space);
    int32_t SetFillColor(uint32_t color);
    int32_t SetStrokeColorSpace(int32_t space);
    int32_t SetStrokeColor(uint32_t color);
    int32_t SetTextDrawMode(int8_t mode);
    int32_t ChangeFontSize(double size);
    int32_t WriteTextMatrixExW(const Matrix& m, const char16_t* text, int32_t len);
    double GetTextWidthExW(const char16_t* text, int32_t len);

    // Inspection exports used by the command line (not by the run).
    int32_t GetPageCount();
    int32_t GetAnnotCount();
    struct AnnotInfo {
        int32_t page = 0;
        bool isLink = false;
        std::string uri;
    };
    bool GetAnnotInfo(int32_t handle, AnnotInfo& info);  // false for a handle out of range
    // The fonts that drew text when it was last written on the open page, and how the first was found
    // (0 the document's own font, 1 installed, 2 twin, 3 fontconfig's choice, 4 same class); -1: not
    // written, or a library without the export. For velmora rebrand --verbose.
    int32_t GetTextFont(const char16_t* text, int32_t len, std::string& font);

    // Reasons. Optional exports: with a library that lacks them, no reason and every content read whole.
    // Why the call made last failed, in words for the user ("" when it did not fail or gave no reason).
    // Read it right after the failing call: every other call clears it.
    std::string LastErrorMessage();
    // False when the open content was not read whole (LastErrorMessage says why): a search saw only part
    // of its text and its changes cannot be stored.
    bool IsContentReadWhole();

  private:
    // One slot per export reached through a method, indexed as the table in dynapdf.cpp; empty until the
    // method's first successful lookup.
    static constexpr int kSlotCount = 41;
    void* slots_[kSlotCount] = {};
    void* module_ = nullptr;  // the process-wide module, held while this object counts in InstanceCount
    void* instance_ = nullptr;
    bool released_ = false;

    // The export of `slot`, looked up in the module on first use; raises while it stays missing.
    void* ResolveFunction(int slot);
    // The export of `slot`, or nullptr while the module lacks it (no error).
    void* OptionalFunction(int slot);
};
