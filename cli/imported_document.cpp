/*
 * Does all the loading in the constructor, so an object exists only once the file has opened; the
 * engine's reason, when it gives one, joins the failure message.
 */
#include "cli/imported_document.h"

#include "cli/command_errors.h"

ImportedDocument::ImportedDocument(const std::string& path) : pdf_(std::make_unique<TPDF>()) {
    pdf_->CreateNewPDFA("");
    pdf_->SetImportFlags(0x8FFFFFFE);
    if (pdf_->OpenImportFileA(path, 0, "") < 0) {
        const std::string reason = pdf_->LastErrorMessage();
        throw CommandFailure("cannot open \"" + path + "\" as a PDF" + (reason.empty() ? "" : ": " + reason));
    }
    pdf_->ImportPDFFile(1, 1.0, 1.0);
    pdf_->CloseImportFile();
}
