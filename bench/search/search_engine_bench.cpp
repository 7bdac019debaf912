// FindPattern on the real engine library: a generated page of many text lines, and a document of several
// hundred pages made from a corpus file with qpdf. Records and characters are counted once beforehand
// through the binding; the timed part is FindPattern alone (EditPage/EndPage excluded).
//
//   bench_search_engine [PAGES] [ROUNDS]
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/search/bench_timing.h"
#include "pdflib/dynapdf.h"
#include "tests/support/minimal_pdf.h"
#include "tests/support/start_program.h"
#include "textedit/pdf_edit_text.h"

namespace fs = std::filesystem;

namespace {

// The program's exit status, its output left on the terminal; -1 when it did not start or exit normally.
int Run(const std::vector<std::string>& argv) {
    const pid_t pid = testsupport::StartProgram(argv, STDOUT_FILENO, STDERR_FILENO);
    return pid < 0 ? -1 : testsupport::WaitForExit(pid);
}

// One page of `lines` lines of Helvetica text, each line three strings, one of them kerned with TJ.
void WriteLargePage(const fs::path& path, int lines) {
    std::ostringstream content;
    for (int i = 0; i < lines; ++i) {
        const double y = 830.0 - (i % 200) * 4.0;
        content << "BT /F1 3 Tf 1 0 0 1 20 " << y << " Tm (Line " << i << " of Harbor) Tj "
                << "[(Li) 20 (ght Consulting)] TJ ( keeps its promise.) Tj ET\n";
    }
    const std::string stream = content.str();
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
    };
    std::ofstream out(path, std::ios::binary);
    out << testsupport::MinimalPdf(objects, "1.4");
}

struct Document {
    TPDF pdf{DYNAPDF_LIBRARY};
    int pages = 0;
    long long records = 0;
    long long characters = 0;

    explicit Document(const fs::path& file) {
        pdf.CreateNewPDFA("");
        pdf.SetImportFlags(0x8FFFFFFE);
        if (pdf.OpenImportFileA(file.string(), 0, "") < 0 || pdf.ImportPDFFile(1, 1.0, 1.0) < 0) {
            throw std::runtime_error("cannot open " + file.string());
        }
        pdf.CloseImportFile();
        pages = pdf.GetPageCount();
        // Count what the search reads: the records and characters of every page's own content.
        TPDFStack stack{};
        for (int page = 1; page <= pages; ++page) {
            pdf.EditPage(page);
            pdf.InitStack(stack);
            while (pdf.GetPageText(stack) && stack.TextPresent != 0) {
                ++records;
                for (int k = 0; k < stack.PieceCount; ++k) characters += stack.Pieces[k].Length;
            }
            pdf.EndPage();
        }
    }
    ~Document() { pdf.Release(); }
};

void Bench(const std::string& what, const fs::path& file, int rounds) {
    Document doc(file);
    CPDFEditText engine(doc.pdf);
    // FindPattern alone, page by page.
    int matches = 0;
    double searching = 0.0;
    for (int page = 1; page <= doc.pages; ++page) {
        int pageMatches = 0;
        doc.pdf.EditPage(page);
        searching += MedianSeconds(rounds, [&] { pageMatches = engine.FindPattern(u"Consulting keeps"); });
        doc.pdf.EndPage();
        matches += pageMatches;
    }
    Report((what + ", FindPattern").c_str(), searching, doc.records, doc.characters, matches);

    // As the run does it: open the page, search, end the page.
    const double withPages = MedianSeconds(rounds, [&] {
        matches = 0;
        for (int page = 1; page <= doc.pages; ++page) {
            doc.pdf.EditPage(page);
            matches += engine.FindPattern(u"Consulting keeps");
            doc.pdf.EndPage();
        }
    });
    Report((what + ", with EditPage/EndPage").c_str(), withPages, doc.records, doc.characters, matches);
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 400;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path scratch = fs::temp_directory_path() / ("bench-search-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    try {
        const fs::path large = scratch / "large-page.pdf";
        WriteLargePage(large, 4000);
        Bench("engine, one large page", large, rounds);

        const fs::path source = fs::path(CORPUS_DIR) / "latex-hyperref.pdf";
        std::vector<std::string> argv2 = {"qpdf", "--empty", "--pages"};
        for (int i = 0; i < pages / 2; ++i) argv2.push_back(source.string());
        const fs::path big = scratch / "big.pdf";
        argv2.insert(argv2.end(), {"--", big.string()});
        if (Run(argv2) != 0) throw std::runtime_error("qpdf could not make the document");
        Bench(std::to_string(pages) + "-page document", big, rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fs::remove_all(scratch);
        return 1;
    }
    fs::remove_all(scratch);
    return 0;
}
