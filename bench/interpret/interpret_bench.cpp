// Interprets every page content of a PDF as the editor does when a page is opened (records, pieces,
// characters, templates, rules), and prints the time per page and what the records of one page take in the
// records cache (ReadContent::MemoryUse, the figure the cache's budget counts), with the share of records,
// pieces and characters. Reading the content bytes is not timed.
//
//   bench_interpret PDF [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <string>
#include <vector>

#include "pdfengine/content/content.h"
#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/writing/font_registry.h"

using namespace pdfengine;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_interpret PDF [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QPDF pdf;
    pdf.processFile(argv[1]);
    struct Page {
        ContentBytes bytes;
        QPDFObjectHandle resources;
    };
    std::vector<Page> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle object = page.getObjectHandle();
        pages.push_back({ReadPageContent(object), ContentResources(object, true)});
    }
    if (pages.empty()) return 1;

    FontRegistry fonts;
    std::vector<double> times;
    std::size_t memory = 0, records = 0, pieces = 0, characters = 0, contentBytes = 0, matrices = 0;
    for (int round = 0; round <= rounds; ++round) {  // round 0 decodes the fonts and is not counted
        memory = records = pieces = characters = contentBytes = matrices = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Page& page : pages) {
            ReadContent read;
            read.content = InterpretContent(page.bytes.data, page.resources, fonts);
            memory += read.MemoryUse();
            records += read.content.records.size();
            pieces += read.content.pieces.size();
            characters += read.content.texts.size();
            contentBytes += page.bytes.data.size();
            matrices += read.content.matrices.size();
        }
        if (round > 0)
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double n = static_cast<double>(pages.size());
    std::printf("%zu pages, %.0f content bytes, %.1f records, %.1f pieces, %.1f characters a page\n",
                pages.size(), contentBytes / n, records / n, pieces / n, characters / n);
    std::printf("interpreting: %.1f / %.1f / %.1f us a page (min/median/max of %d rounds)\n",
                times.front() / n * 1e6, times[times.size() / 2] / n * 1e6, times.back() / n * 1e6, rounds);
    std::printf(
        "records cache: %.0f bytes a page (content bytes %.0f, records %.0f at %zu, pieces %.0f at %zu, "
        "characters %.0f, %zu text or line matrices kept apart in all)\n",
        memory / n, contentBytes / n, records * sizeof(TextRecord) / n, sizeof(TextRecord),
        pieces * sizeof(RecordPiece) / n, sizeof(RecordPiece), characters * sizeof(char16_t) / n, matrices);
    return 0;
}
