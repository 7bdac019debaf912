#include "pdfengine/api/engine_instance.h"

#include <cmath>
#include <stdexcept>

#include "pdfengine/limits.h"

namespace pdfengine {

EngineInstance::EngineInstance() = default;

EngineInstance::~EngineInstance() {
    import_.reset();
    ReleaseDocument();
}

void EngineInstance::ReleaseDocument() {
    contents_.clear();
    templatesByHandle_.clear();
    links_.reset();
    fonts_.UseWrittenFonts(nullptr);
    embedded_.reset();
    writeState_.documentFonts.clear();  // they are objects of the document that goes
    fonts_.ForgetDocument();
    output_.reset();
    document_.reset();
}

void EngineInstance::UseDocument(std::unique_ptr<LoadedDocument> document) {
    // Everything of the previous document goes, except an output already opened for the next write.
    std::unique_ptr<OutputFile> output = std::move(output_);
    ReleaseDocument();
    output_ = std::move(output);
    embedded_ = std::make_unique<EmbeddedFonts>(document->Pdf());
    fonts_.UseWrittenFonts(embedded_.get());
    document_ = std::move(document);
}

bool EngineInstance::CreateNewDocument(const std::string& outFile) {
    UseDocument(LoadedDocument::CreateEmpty());
    return outFile.empty() || OpenOutputFile(outFile);
}

int32_t EngineInstance::OpenImportFile(const std::string& path, const std::string& password) {
    import_.reset();
    try {
        import_ = LoadedDocument::OpenFile(path, password);
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

int32_t EngineInstance::ImportPages(int32_t destPage, double scaleX, double scaleY) {
    if (!import_) return -1;
    // Adopting the import file keeps everything it holds, which only works while the document has nothing
    // of its own and the pages keep their size.
    if (destPage > 1 || std::fabs(scaleX - 1.0) > 1e-9 || std::fabs(scaleY - 1.0) > 1e-9) return -1;
    if (document_ && !document_->Pdf().getAllPages().empty()) return -1;
    UseDocument(std::move(import_));
    return PageCount();
}

bool EngineInstance::OpenOutputFile(const std::string& path) {
    output_.reset();
    try {
        output_ = std::make_unique<OutputFile>(path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool EngineInstance::CloseFile() {
    if (!output_ || !document_) {
        output_.reset();
        return false;
    }
    bool written = false;
    try {
        bool stored = CloseContents(true);
        if (stored && embedded_->Finalize()) {
            output_->Commit(document_->Pdf());
            written = true;
        }
    } catch (const std::exception&) {
        written = false;
    }
    ReleaseDocument();  // also removes the temporary file of a failed write
    return written;
}

int32_t EngineInstance::PageCount() const {
    if (!document_) return -1;
    return static_cast<int32_t>(document_->Pdf().getAllPages().size());
}

bool EngineInstance::EditPage(int32_t page) {
    if (!document_) return false;
    const std::vector<QPDFObjectHandle>& pages = document_->Pdf().getAllPages();
    if (page < 1 || static_cast<std::size_t>(page) > pages.size()) return false;
    if (!contents_.empty()) CloseContents(true);
    writeState_.spacing = {};  // no record of the new content read yet
    auto editor = std::make_unique<ContentEditor>(document_->Pdf(), pages[static_cast<std::size_t>(page - 1)],
                                                  true, fonts_, *embedded_);
    contents_.push_back({std::move(editor), -1});
    return true;
}

bool EngineInstance::EndPage() {
    if (contents_.empty()) return false;
    return CloseContents(true);
}

bool EngineInstance::CloseContents(bool keepChanges) {
    bool stored = true;
    while (!contents_.empty()) {
        if (keepChanges) {
            try {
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

bool EngineInstance::PushTemplate(QPDFObjectHandle form) {
    // Bounded so that forms drawing each other in a cycle cannot make the stack grow without end.
    if (contents_.size() > kMaxOpenTemplates) return false;
    if (!form.isIndirect() || !IsFormXObject(form)) return false;
    writeState_.spacing = {};  // no record of the new content read yet
    auto editor = std::make_unique<ContentEditor>(document_->Pdf(), form, false, fonts_, *embedded_);
    contents_.push_back({std::move(editor), form.getObjectID()});
    return true;
}

bool EngineInstance::EditTemplate(int32_t index) {
    ContentEditor* content = OpenContent();
    if (content == nullptr || index < 0) return false;
    const std::vector<QPDFObjectHandle>& forms = content->Templates();
    RememberTemplates(forms);
    if (static_cast<std::size_t>(index) >= forms.size()) return false;
    return PushTemplate(forms[static_cast<std::size_t>(index)]);
}

int32_t EngineInstance::TemplateHandle() const {
    if (contents_.size() < 2) return -1;
    return contents_.back().handle;
}

bool EngineInstance::EditTemplateByHandle(int32_t handle) {
    if (contents_.empty() || handle <= 0) return false;
    auto known = templatesByHandle_.find(handle);
    if (known != templatesByHandle_.end()) return PushTemplate(known->second);
    // A handle met elsewhere (or in another way) is still the form's object number.
    QPDFObjectHandle object = document_->Pdf().getObject(handle, 0);
    if (!IsFormXObject(object)) return false;
    templatesByHandle_.emplace(handle, object);
    return PushTemplate(object);
}

bool EngineInstance::EndTemplate() {
    if (contents_.size() < 2) return false;
    bool stored = false;
    try {
        stored = contents_.back().editor->Flush();
    } catch (const std::exception&) {
        stored = false;
    }
    contents_.pop_back();
    return stored;
}

ContentEditor* EngineInstance::OpenContent() {
    return contents_.empty() ? nullptr : contents_.back().editor.get();
}

LinkAnnotations* EngineInstance::Links() {
    if (!document_) return nullptr;
    if (!links_) links_.emplace(document_->Pdf());
    return &*links_;
}

}  // namespace pdfengine
