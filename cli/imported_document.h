// A PDF opened for inspection the way the run opens the branded PDF: a new document in one engine
// instance with every page of the file imported.
#pragma once

#include <memory>
#include <string>

#include "pdflib/dynapdf.h"

class ImportedDocument {
  public:
    // Raises CommandFailure when the file cannot be opened as a PDF, AppError when the engine cannot load.
    explicit ImportedDocument(const std::string& path);
    TPDF& Pdf() { return *pdf_; }
    int32_t PageCount() { return pdf_->GetPageCount(); }
    // Releases the instance, raising the binding's error; the destructor releases silently otherwise.
    void Close() { pdf_->Release(); }

  private:
    std::unique_ptr<TPDF> pdf_;
};
