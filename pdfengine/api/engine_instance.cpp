/*
 * Holds the working state of one PDF engine instance and moves a document through it. A file is
 * opened as the import, adopted whole as the document, edited through a stack of content editors
 * with the page at the bottom and templates above it, and at last written to the output. Replacing
 * or closing the document tears down everything derived from it, in a fixed order, while the
 * import stays separate until it is adopted. Errors caught here become a failure value, and in
 * most cases a stored reason that also goes to the callback.
 */
#include "pdfengine/api/engine_instance.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "pdfengine/limits.h"

namespace pdfengine {

namespace {

// The errType the error callback receives: every failure the engine reports ends the call that met it.
constexpr int32_t kErrorTypeFailure = 1;
constexpr int32_t kErrorCodeFailure = -1;

// Running out of memory carries no useful text of its own, so the subject is put in front, as in
// "the PDF: out of memory". Any other exception's message is passed on as it is, without the
// subject.
std::string ReasonOf(const std::exception& error, const std::string& subject) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return subject + ": out of memory";
    return error.what();
}

}  // namespace

EngineInstance::EngineInstance() = default;

// The reason is stored before the callback runs, because the callback receives a pointer into
// lastError_. Without a callback the reason is only kept.
void EngineInstance::Fail(const std::string& reason) {
    lastError_ = reason;
    if (errorProc_ != nullptr)
        errorProc_(errorData_, kErrorCodeFailure, lastError_.c_str(), kErrorTypeFailure);
}

// The import needs its own reset because ReleaseDocument leaves it alone. Open contents are
// dropped without a flush.
EngineInstance::~EngineInstance() {
    import_.reset();
    ReleaseDocument();
}

// The order matters: the editors were built with the document, the fonts, the cache and the
// storage, so they go first, and the document they all refer to goes last. Calling it with nothing
// open does no harm.
void EngineInstance::ReleaseDocument() {
    TakeWordGap();  // the records it is worked out from go with the document
    contents_.clear();
    contentCache_.Clear();
    contentStorage_.reset();
    templatesByHandle_.clear();
    links_.reset();
    // The font store was given a bare pointer to embedded_, so it must let go of it before the
    // object is destroyed.
    fonts_.UseWrittenFonts(nullptr);
    embedded_.reset();
    writeState_.documentFonts.clear();  // they are objects of the document that goes
    fonts_.ForgetDocument();
    output_.reset();
    document_.reset();
}

// Requires a non-null document. The helpers are built from it before the pointer is moved into
// document_; the move leaves the object itself in place, so what they refer to stays valid.
void EngineInstance::UseDocument(std::unique_ptr<LoadedDocument> document) {
    // Everything of the previous document goes, except an output already opened for the next write.
    std::unique_ptr<OutputFile> output = std::move(output_);
    ReleaseDocument();
    output_ = std::move(output);
    embedded_ = std::make_unique<EmbeddedFonts>(document->Pdf());
    contentStorage_ = std::make_unique<ContentStorage>(document->Pdf());
    contentCache_.SetBudget(ContentCacheBudget(document->Pdf().getAllPages().size()));
    fonts_.UseWrittenFonts(embedded_.get());
    document_ = std::move(document);
}

// The document is replaced before the output is tried, so a false result still leaves the new
// empty document in place. An empty outFile keeps an output opened earlier.
bool EngineInstance::CreateNewDocument(const std::string& outFile) {
    UseDocument(LoadedDocument::CreateEmpty());
    return outFile.empty() || OpenOutputFile(outFile);
}

// The previous import is closed first, so a failure leaves none open. A digest mismatch has its
// own handler ahead of the general one, which keeps -2 distinct from -1.
int32_t EngineInstance::OpenImportFile(const std::string& path, const std::string& password,
                                       const std::string& expectedMd5) {
    import_.reset();
    try {
        import_ = LoadedDocument::OpenFile(path, password, expectedMd5);
    } catch (const DigestMismatch& error) {
        Fail(error.what());
        return -2;
    } catch (const std::exception& error) {
        Fail(ReasonOf(error, path));
        return -1;
    }
    return 0;
}

// With no path to name, messages call the source "the PDF". The bytes are moved onwards, not
// copied again.
int32_t EngineInstance::OpenImportBuffer(std::string bytes, const std::string& password) {
    import_.reset();
    try {
        import_ = LoadedDocument::OpenBytes(std::move(bytes), "the PDF", password);
    } catch (const std::exception& error) {
        Fail(ReasonOf(error, "the PDF"));
        return -1;
    }
    return 0;
}

// Only a view is handed on, so the caller's bytes must outlive the import and also the document it
// becomes after ImportPages.
int32_t EngineInstance::OpenImportSharedBuffer(std::string_view bytes, const std::string& password) {
    import_.reset();
    try {
        import_ = LoadedDocument::OpenSharedBytes(bytes, "the PDF", password);
    } catch (const std::exception& error) {
        Fail(ReasonOf(error, "the PDF"));
        return -1;
    }
    return 0;
}

// A destPage of 0 or less is treated like 1, and a scale may differ from 1 by up to 1e-9, so
// 1.0000000001 still passes. A refused request leaves the import open for another try.
int32_t EngineInstance::ImportPages(int32_t destPage, double scaleX, double scaleY) {
    if (!import_) {
        Fail("no PDF is open for import");
        return -1;
    }
    // Adopting the import file keeps everything it holds, which only works while the document has nothing
    // of its own and the pages keep their size.
    if (destPage > 1 || std::fabs(scaleX - 1.0) > 1e-9 || std::fabs(scaleY - 1.0) > 1e-9 ||
        (document_ && !document_->Pdf().getAllPages().empty())) {
        Fail("pages are imported whole, at scale 1, into an empty document only");
        return -1;
    }
    // The move empties import_, so a second call fails until another file is opened.
    UseDocument(std::move(import_));
    return PageCount();
}

bool EngineInstance::OpenOutputFile(const std::string& path) {
    output_.reset();
    try {
        output_ = std::make_unique<OutputFile>(path);
    } catch (const std::exception& error) {
        Fail(ReasonOf(error, path));
        return false;
    }
    return true;
}

bool EngineInstance::CloseFile() {
    if (!output_ || !document_) {
        Fail(output_ ? "no document is open" : "no output file is open");
        // Closes an output that has no document to write. In the opposite case, a document without
        // an output, the document stays open.
        output_.reset();
        return false;
    }
    const std::string target = output_->Target().string();
    bool written = false;
    try {
        // Flushing comes first because written text decides which fonts are embedded, and the
        // commit comes last because it writes the finished document. A failed flush does not
        // return early: the storage is still finished and the cache emptied.
        const bool stored = CloseContents(true);
        contentStorage_->Finish();
        contentCache_.Clear();  // no content is read again: the memory is the writer's
        if (!stored) {
            Fail(target + ": a changed page or template could not be stored");
        } else if (!embedded_->Finalize()) {
            Fail(target + ": the fonts of the new text could not be embedded");
        } else {
            output_->Commit(*document_);
            written = true;
        }
    } catch (const std::exception& error) {
        Fail(ReasonOf(error, target));
        written = false;
    }
    ReleaseDocument();  // also removes the temporary file of a failed write
    return written;
}

// Returns -1 for no document, so that it differs from an empty document's 0.
int32_t EngineInstance::PageCount() const {
    if (!document_) return -1;
    return static_cast<int32_t>(document_->Pdf().getAllPages().size());
}

bool EngineInstance::EditPage(int32_t page) {
    if (!document_) {
        Fail("no document is open");
        return false;
    }
    const std::vector<QPDFObjectHandle>& pages = document_->Pdf().getAllPages();
    // Checked before the open contents are closed, so a bad page number leaves them as they were.
    if (page < 1 || static_cast<std::size_t>(page) > pages.size()) {
        Fail("there is no page " + std::to_string(page) + ": the document has " +
             std::to_string(pages.size()) + (pages.size() == 1 ? " page" : " pages"));
        return false;
    }
    if (!contents_.empty()) CloseContents(true);
    writeState_.spacing = {};  // no record of the new content read yet
    writtenFonts_.clear();
    auto editor =
        std::make_unique<ContentEditor>(document_->Pdf(), pages[static_cast<std::size_t>(page - 1)], true,
                                        fonts_, *embedded_, &contentCache_, contentStorage_.get());
    // The page is always the bottom entry and has no template handle, hence -1.
    contents_.push_back({std::move(editor), -1});
    return true;
}

bool EngineInstance::EndPage() {
    if (contents_.empty()) {
        Fail("no page is open");
        return false;
    }
    if (CloseContents(true)) return true;
    Fail("a changed page or template could not be stored");
    return false;
}

bool EngineInstance::CloseContents(bool keepChanges) {
    bool stored = true;
    while (!contents_.empty()) {
        if (keepChanges) {
            try {
                // Flush stands on the left of the && so that it runs for every content, even after
                // an earlier one failed. Templates are flushed before the page, from the top of
                // the stack down.
                stored = contents_.back().editor->Flush() && stored;
            } catch (const std::exception&) {
                stored = false;
            }
        }
        contents_.pop_back();
    }
    return stored;
}

void EngineInstance::RememberTemplates(const std::vector<QPDFObjectHandle>& forms) {
    for (const QPDFObjectHandle& form : forms) {
        // A direct object has no number to serve as a handle. emplace keeps an entry that is
        // already there.
        if (form.isIndirect()) templatesByHandle_.emplace(form.getObjectID(), form);
    }
}

int32_t EngineInstance::TemplateCount() {
    ContentEditor* content = OpenContent();
    if (content == nullptr) return -1;
    const std::vector<QPDFObjectHandle>& forms = content->Templates();
    RememberTemplates(forms);
    return static_cast<int32_t>(forms.size());
}

// The stack includes the page, so with a limit of 64 a page and 63 templates (size 64) accept one
// more, while a page and 64 templates (size 65) are refused. Callers make sure a content is open,
// which implies a document.
bool EngineInstance::PushTemplate(QPDFObjectHandle form) {
    // Bounded so that forms drawing each other in a cycle cannot make the stack grow without end.
    if (contents_.size() > kMaxOpenTemplates) {
        Fail("templates nested deeper than " + std::to_string(kMaxOpenTemplates) + " levels");
        return false;
    }
    if (!form.isIndirect() || !IsFormXObject(form)) {
        Fail("the template is no form XObject");
        return false;
    }
    writeState_.spacing = {};  // no record of the new content read yet
    auto editor = std::make_unique<ContentEditor>(document_->Pdf(), form, false, fonts_, *embedded_,
                                                  &contentCache_, contentStorage_.get());
    contents_.push_back({std::move(editor), form.getObjectID()});
    return true;
}

bool EngineInstance::EditTemplate(int32_t index) {
    ContentEditor* content = OpenContent();
    if (content == nullptr) {
        Fail("no page or template is open");
        return false;
    }
    const std::vector<QPDFObjectHandle>& forms = content->Templates();
    RememberTemplates(forms);
    // The negative test comes first so that the cast cannot turn -1 into a huge index. With three
    // forms, 0 to 2 are valid.
    if (index < 0 || static_cast<std::size_t>(index) >= forms.size()) {
        Fail("there is no template " + std::to_string(index) + ": the content draws " +
             std::to_string(forms.size()) + (forms.size() == 1 ? " template" : " templates"));
        return false;
    }
    return PushTemplate(forms[static_cast<std::size_t>(index)]);
}

// A single entry is the page alone, so there is no template to name.
int32_t EngineInstance::TemplateHandle() const {
    if (contents_.size() < 2) return -1;
    return contents_.back().handle;
}

// Open contents imply a document, since ReleaseDocument clears them, so document_ needs no test of
// its own. A handle of 0 or less becomes a null object, which the form check then rejects.
bool EngineInstance::EditTemplateByHandle(int32_t handle) {
    if (contents_.empty()) {
        Fail("no page is open");
        return false;
    }
    auto known = templatesByHandle_.find(handle);
    if (known != templatesByHandle_.end()) return PushTemplate(known->second);
    // A handle met elsewhere (or in another way) is still the form's object number.
    QPDFObjectHandle object =
        handle > 0 ? document_->Pdf().getObject(handle, 0) : QPDFObjectHandle::newNull();
    if (!IsFormXObject(object)) {
        Fail("there is no template with handle " + std::to_string(handle));
        return false;
    }
    templatesByHandle_.emplace(handle, object);
    return PushTemplate(object);
}

bool EngineInstance::EndTemplate() {
    if (contents_.size() < 2) {
        Fail("no template is open");
        return false;
    }
    bool stored = false;
    try {
        stored = contents_.back().editor->Flush();
    } catch (const std::exception&) {
        stored = false;
    }
    // The template is popped even when its flush failed, so the content below becomes the open one
    // either way.
    contents_.pop_back();
    if (!stored) Fail("a changed template could not be stored");
    return stored;
}

// The stack owns the editor through a pointer, so the result survives a push but not the pop of
// its content.
ContentEditor* EngineInstance::OpenContent() {
    return contents_.empty() ? nullptr : contents_.back().editor.get();
}

// Built on first use and kept until ReleaseDocument drops it with the document it was built from.
LinkAnnotations* EngineInstance::Links() {
    if (!document_) return nullptr;
    if (!links_) links_.emplace(document_->Pdf());
    return &*links_;
}

}  // namespace pdfengine
