// Times the engine's open + import + write of a document of several hundred pages against the qpdf
// command copying the same file, alternating the two, and prints the medians and their ratio.
//
//   bench_engine_copy [SOURCE.pdf|generated] [PAGES] [ROUNDS]
//
// "generated" (the default) makes a document whose every page has its own compressed content stream of a
// few kilobytes of text, a link and an image; a PDF file is repeated to the page count with qpdf (whose
// copies share streams, so the file stays small).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <string>
#include <vector>

#include "dynapdf/dynapdf_exports.h"
#include "tests/support/start_program.h"

namespace fs = std::filesystem;

namespace {

// The program's exit status, its output left on the terminal; -1 when it did not start or exit normally.
int Run(const std::vector<std::string>& argv) {
    const pid_t pid = testsupport::StartProgram(argv, STDOUT_FILENO, STDERR_FILENO);
    return pid < 0 ? -1 : testsupport::WaitForExit(pid);
}

// Repeats source until the document has at least pages pages.
void MakeBigDocument(const fs::path& source, int pages, const fs::path& big) {
    // The engine serves here only as a page counter: the whole source is imported into a new
    // document that is never written. sourcePages stays -1 when the instance, the open or the
    // import fails, so a failure and an empty source end in the same exception below.
    void* inst = pdfNewPDF();
    int sourcePages = -1;
    if (inst != nullptr && pdfOpenImportFileA(inst, source.c_str(), 0, "") >= 0 &&
        pdfImportPDFFile(inst, 1, 1.0, 1.0) >= 0) {
        sourcePages = pdfGetPageCount(inst);
    }
    if (inst != nullptr) pdfDeletePDF(inst);
    if (sourcePages <= 0) throw std::runtime_error("no pages in " + source.string());
    std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
    // The source is named once for each copy, and only whole copies are used. A source of 200
    // pages and a target of 500 puts it in the list three times (have = 0, 200, 400) and gives 600
    // pages.
    for (int have = 0; have < pages; have += sourcePages) argv.push_back(source.string());
    argv.insert(argv.end(), {"--", big.string()});
    int status = Run(argv);
    // qpdf exits with 3 when it wrote the file but had warnings, so that counts as success. The -1
    // from Run, when qpdf did not start, is refused here too.
    if (status != 0 && status != 3) throw std::runtime_error("qpdf could not build the document");
}

void MakeGeneratedDocument(int pages, const fs::path& big) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = QPDFObjectHandle::parse(
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
        ">> >>");
    resources = pdf.makeIndirectObject(resources);
    QPDFPageDocumentHelper pagesHelper(pdf);
    for (int page = 1; page <= pages; ++page) {
        // The text starts at y = 800 and T* moves down by the leading of 11, so the last of the 70
        // lines stands at 800 - 69 * 11 = 41, still on the page of height 842.
        std::string content = "BT /F1 9 Tf 11 TL 40 800 Td\n";
        for (int line = 0; line < 70; ++line) {
            content += "[(Page " + std::to_string(page) + " line " + std::to_string(line) +
                       ": the quick brown fox jumps over the lazy dog) -250 (" + std::to_string(page * line) +
                       ")] TJ T*\n";
        }
        content += "ET\n";
        std::string pixels;
        // 64 * 64 pixels of three bytes make 12288 bytes. Multiplying by the page number varies
        // the pattern from page to page: page 1 counts 0, 1, 2, page 2 counts 0, 2, 4. It repeats
        // after 256 pages, since only the low byte is kept.
        for (int i = 0; i < 64 * 64 * 3; ++i) pixels += static_cast<char>((i * page) & 0xff);
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, pixels);
        image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(64));
        image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(64));
        image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
        image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        // The copy has its own top level, so the /XObject entry set next belongs to this page
        // alone; set on the shared dictionary, it would replace the image of the pages before.
        QPDFObjectHandle pageResources = resources.shallowCopy();
        pageResources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        // getKey returns a handle to the same dictionary object, so this changes the entry in
        // pageResources and needs no second replaceKey.
        pageResources.getKey("/XObject").replaceKey("/Im1", image);
        // The drawing operators must be added before content is made into a stream below. The
        // matrix scales the unit square of the image to 64 by 64 points at (500, 40).
        content += "q 64 0 0 64 500 40 cm /Im1 Do Q\n";

        QPDFObjectHandle pageDict = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
        pageDict.replaceKey("/Resources", pageResources);
        pageDict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        pageDict.replaceKey("/Annots",
                            QPDFObjectHandle::parse("[<< /Type /Annot /Subtype /Link /Rect [40 790 200 "
                                                    "810] /A << /S /URI /URI (https://vendor.example/" +
                                                    std::to_string(page) + ") >> >>]"));
        pagesHelper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(pageDict)), false);
    }
    QPDFWriter writer(pdf, big.c_str());
    // The content and pixel streams were created as raw bytes without a filter; the writer
    // compresses them here.
    writer.setCompressStreams(true);
    writer.write();
}

// Does the engine's side of one round. The calls form a chain in which each step runs only if the
// one before succeeded: import flags before the import, the output file only once all pages are
// in. The instance is deleted on success and failure alike, and its creation and deletion count in
// the measured time.
bool EngineCopy(const fs::path& input, const fs::path& output) {
    void* inst = pdfNewPDF();
    bool ok = inst != nullptr && pdfCreateNewPDFA(inst, "") && pdfSetImportFlags(inst, 0x8FFFFFFE) &&
              pdfOpenImportFileA(inst, input.c_str(), 0, "") >= 0 &&
              pdfImportPDFFile(inst, 1, 1.0, 1.0) >= 0 && pdfCloseImportFile(inst) &&
              pdfOpenOutputFileA(inst, output.c_str()) && pdfCloseFile(inst);
    if (inst != nullptr) pdfDeletePDF(inst);
    return ok;
}

// Returns the wall-clock seconds body takes, on a clock that is not moved by changes of the system
// time. An exception from body passes through, so a failed copy yields no figure.
template <typename Body>
double Seconds(Body&& body) {
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's rounds in order. values must not be empty.
// For 7 values it returns index 3, the middle one; for 6 it also returns index 3, the upper of the
// two middle ones, without averaging.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string source = argc > 1 ? argv[1] : "generated";
        int pages = argc > 2 ? std::atoi(argv[2]) : 500;
        int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
        std::string scratchPattern = (fs::temp_directory_path() / "engine-copy-XXXXXX").string();
        // mkdtemp writes the name it chose over the XXXXXX in place, so it needs the string's own
        // writable buffer, and scratch may be set only afterwards.
        if (mkdtemp(scratchPattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        fs::path scratch = scratchPattern;
        fs::path big = scratch / "big.pdf";
        if (source == "generated") {
            MakeGeneratedDocument(pages, big);
        } else {
            MakeBigDocument(source, pages, big);
        }
        std::printf("document: %s, %ju bytes\n", big.c_str(),
                    static_cast<std::uintmax_t>(fs::file_size(big)));

        std::vector<double> engine, qpdf;
        for (int round = 0; round < rounds; ++round) {
            engine.push_back(Seconds([&] {
                if (!EngineCopy(big, scratch / "engine.pdf")) throw std::runtime_error("engine copy failed");
            }));
            // This time includes starting the qpdf process and waiting for its end, while the
            // engine runs inside this program.
            qpdf.push_back(Seconds([&] {
                int status = Run({"qpdf", big.string(), (scratch / "qpdf.pdf").string()});
                if (status != 0 && status != 3) throw std::runtime_error("qpdf copy failed");
            }));
        }
        double engineMedian = Median(engine), qpdfMedian = Median(qpdf);
        std::printf("engine open+import+write: %.3f s (median of %d)\n", engineMedian, rounds);
        std::printf("qpdf in.pdf out.pdf:      %.3f s (median of %d)\n", qpdfMedian, rounds);
        // Above 1 the engine is the slower of the two: 0.6 s against 0.4 s prints 1.50.
        std::printf("ratio engine / qpdf:      %.2f\n", engineMedian / qpdfMedian);
        fs::remove_all(scratch);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_engine_copy: %s\n", e.what());
        return 1;
    }
}
