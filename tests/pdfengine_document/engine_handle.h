// An engine instance for the length of a test, and the open-import-write sequence the run performs.
#pragma once

#include <filesystem>
#include <string>

#include "dynapdf/dynapdf_exports.h"

namespace enginetest {

class EngineHandle {
  public:
    EngineHandle() : inst_(pdfNewPDF()) {}
    ~EngineHandle() {
        if (inst_ != nullptr) pdfDeletePDF(inst_);
    }
    EngineHandle(const EngineHandle&) = delete;
    EngineHandle& operator=(const EngineHandle&) = delete;
    void* get() const { return inst_; }
    // Deletes the instance now; returns pdfDeletePDF's result.
    int32_t Delete() {
        int32_t result = pdfDeletePDF(inst_);
        inst_ = nullptr;
        return result;
    }

  private:
    void* inst_;
};

// New document, import of every page of input; false when any step fails.
inline bool ImportDocument(void* inst, const std::filesystem::path& input, const char* password = "") {
    return pdfCreateNewPDFA(inst, "") != 0 && pdfSetImportFlags(inst, 0x8FFFFFFE) != 0 &&
           pdfOpenImportFileA(inst, input.c_str(), 0, password) >= 0 &&
           pdfImportPDFFile(inst, 1, 1.0, 1.0) >= 0 && pdfCloseImportFile(inst) != 0;
}

// Writes the document of inst to output: pdfCloseFile's result.
inline bool WriteDocument(void* inst, const std::filesystem::path& output) {
    return pdfOpenOutputFileA(inst, output.c_str()) != 0 && pdfCloseFile(inst) != 0;
}

}  // namespace enginetest
