// The whole engine through its C interface, as the run uses it: open a PDF from memory, import it, read
// every page's text records (and those of its templates), remove one record per content, flush, change a
// link, and write the document.
#include <unistd.h>

#include <string>

#include "dynapdf/dynapdf_exports.h"
#include "fuzz/fuzz_target.h"

namespace {

constexpr int kMaxPages = 8;
constexpr int kMaxRecords = 256;
constexpr int kMaxTemplates = 8;

// Reads the records of the open content and removes the second one (a record inside the content).
void ReadAndRemove(void* pdf) {
    TPDFStack stack{};
    if (!pdfInitStack(pdf, &stack)) return;
    for (int record = 0; record < kMaxRecords && pdfGetPageText(pdf, &stack); ++record) {
        if (record == 1) pdfReplacePageTextA(pdf, "", &stack);
    }
    pdfFlushPageContent(pdf, &stack);
}

std::string OutputPath() {
    // A folder in memory when there is one, so that writing costs no disk.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/velmora-engine-fuzzer-" + std::to_string(getpid()) + ".pdf";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string output = OutputPath();
    void* pdf = pdfNewPDF();
    if (pdf == nullptr) return 0;
    pdfCreateNewPDFA(pdf, "");
    pdfSetImportFlags(pdf, 0x8FFFFFFE);
    if (pdfOpenImportBuffer(pdf, data, static_cast<uint32_t>(size), 0, "") >= 0 &&
        pdfImportPDFFile(pdf, 1, 1.0, 1.0) >= 0) {
        pdfCloseImportFile(pdf);
        const int pages = pdfGetPageCount(pdf);
        for (int page = 1; page <= pages && page <= kMaxPages; ++page) {
            if (!pdfEditPage(pdf, page)) continue;
            ReadAndRemove(pdf);
            const int templates = pdfGetTemplCount(pdf);
            for (int t = 0; t < templates && t < kMaxTemplates; ++t) {
                if (!pdfEditTemplate(pdf, t)) continue;
                pdfGetTemplHandle(pdf);
                ReadAndRemove(pdf);
                pdfEndTemplate(pdf);
            }
            pdfEndPage(pdf);
        }
        if (pdfGetAnnotCount(pdf) > 0) {
            pdfEditPage(pdf, 1);
            pdfChangeLinkAnnot(pdf, 0, "https://example.com/?ref=FUZZ");
            pdfEndPage(pdf);
        }
        if (pdfHaveOpenDoc(pdf) && pdfOpenOutputFileA(pdf, output.c_str())) pdfCloseFile(pdf);
    }
    pdfDeletePDF(pdf);
    unlink(output.c_str());
    return 0;
}
