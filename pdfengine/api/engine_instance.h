// One engine instance (pdfNewPDF): its document, the import file, the output, the open content (a page with
// templates opened on top), the state of text written next, and the fonts it met. Instances share nothing
// but the process-wide font table, so separate instances may work in separate threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dynapdf/dynapdf_exports.h"
#include "pdfengine/content/content.h"
#include "pdfengine/document/document.h"
#include "pdfengine/writing/writing.h"

namespace pdfengine {

class EngineInstance {
  public:
    EngineInstance();
    ~EngineInstance();
    EngineInstance(const EngineInstance&) = delete;
    EngineInstance& operator=(const EngineInstance&) = delete;

    // Documents. A new document replaces the current one (open contents are dropped unflushed).
    // A non-empty outFile also opens it as the output. False when that output cannot be created.
    bool CreateNewDocument(const std::string& outFile);
    void SetImportFlags(uint32_t flags) { importFlags_ = flags; }
    // 0, or -1 when the file cannot be read, is no PDF, or needs a password. With an expectedMd5 that is not
    // empty, -2 when the file's digest is not exactly that (see LoadedDocument::OpenFile).
    int32_t OpenImportFile(const std::string& path, const std::string& password,
                           const std::string& expectedMd5 = "");
    // The same for a document the caller holds in memory (the bytes are copied).
    int32_t OpenImportBuffer(std::string bytes, const std::string& password);
    // The same for bytes read where they are: the caller keeps them unchanged while this instance lives.
    int32_t OpenImportSharedBuffer(std::string_view bytes, const std::string& password);
    // Adopts the import file whole as the document (every page, outline, name tree, form, ...): it is
    // supported for the first pages of an empty or new document at scale 1. Returns the number of pages,
    // negative on failure.
    int32_t ImportPages(int32_t destPage, double scaleX, double scaleY);
    void CloseImportFile() { import_.reset(); }
    bool HaveOpenDoc() const { return document_ != nullptr; }
    void SetErrorProc(const void* data, TPDFErrorProc proc) {
        errorData_ = data;
        errorProc_ = proc;
    }
    // Why the export called last failed, in words for the user ("" when it did not fail or gave no
    // reason). Each export starts with ClearError; Fail records the reason and calls the error callback.
    void ClearError() { lastError_.clear(); }
    void Fail(const std::string& reason);
    const std::string& LastError() const { return lastError_; }
    // Checks that path can be created and prepares the temporary file beside it.
    bool OpenOutputFile(const std::string& path);
    // Flushes and closes open contents, embeds the fonts, writes the document and replaces the output file.
    // True only when the file was written. The document and the output are closed either way.
    bool CloseFile();

    // Pages, numbered from 1. Opening a page ends the page open before (its changes kept).
    int32_t PageCount() const;
    bool EditPage(int32_t page);
    // Ends every open template and the page, storing their changes. False when no page was open or a
    // change could not be stored.
    bool EndPage();

    // Templates of the open content, and the stack of open templates.
    int32_t TemplateCount();  // < 0 without an open content
    bool EditTemplate(int32_t index);
    int32_t TemplateHandle() const;  // handle of the open template, -1 when only the page is open
    bool EditTemplateByHandle(int32_t handle);
    bool EndTemplate();  // stores the template's changes; false when no template is open

    // The content that text-record and writing calls act on: the open template, else the page.
    ContentEditor* OpenContent();

    LinkAnnotations* Links();  // nullptr without a document
    TextWriteState& WriteState() { return writeState_; }
    // The word gap of the record read last, until text written or measured takes it into
    // WriteState().lineWordGap (TakeWordGap): worked out only for the records that text is written for.
    void DeferWordGap(std::optional<ContentEditor::DeferredWordGap> gap) {
        deferredWordGap_ = std::move(gap);
    }
    TextWriteState& TakeWordGap() {
        if (deferredWordGap_) writeState_.lineWordGap = deferredWordGap_->Value();
        deferredWordGap_.reset();
        return writeState_;
    }
    // What drew each text written on the open page (the last write of that text): how its face was found
    // (a FaceSource, 0 for the document's own font) and the fonts' names. Emptied when a page is opened.
    struct DrawnWith {
        int32_t source = 0;
        std::string fonts;
    };
    std::unordered_map<std::u16string, DrawnWith>& WrittenFonts() { return writtenFonts_; }
    // The fonts met in the document, and the document itself (nullptr without one), for writing text with
    // the document's own fonts.
    const FontRegistry& Fonts() const { return fonts_; }
    QPDF* DocumentPdf() { return document_ ? &document_->Pdf() : nullptr; }

  private:
    struct OpenContentEntry {
        std::unique_ptr<ContentEditor> editor;
        int32_t handle;  // -1 for the page
    };

    void ReleaseDocument();
    void UseDocument(std::unique_ptr<LoadedDocument> document);
    bool CloseContents(bool keepChanges);
    bool PushTemplate(QPDFObjectHandle form);
    void RememberTemplates(const std::vector<QPDFObjectHandle>& forms);

    uint32_t importFlags_ = 0;
    const void* errorData_ = nullptr;
    TPDFErrorProc errorProc_ = nullptr;
    std::string lastError_;
    TextWriteState writeState_;
    std::optional<ContentEditor::DeferredWordGap> deferredWordGap_;
    std::unordered_map<std::u16string, DrawnWith> writtenFonts_;

    // Declared so that what refers to the document is destroyed before it.
    FontRegistry fonts_;
    std::unique_ptr<LoadedDocument> import_;
    std::unique_ptr<LoadedDocument> document_;
    std::unique_ptr<OutputFile> output_;
    std::unique_ptr<EmbeddedFonts> embedded_;
    std::optional<LinkAnnotations> links_;
    std::unordered_map<int32_t, QPDFObjectHandle> templatesByHandle_;
    ContentCache contentCache_;  // what the document's contents read as, kept across pages and templates
    std::unique_ptr<ContentStorage> contentStorage_;  // where rewritten contents of the document go
    std::vector<OpenContentEntry> contents_;
};

}  // namespace pdfengine
