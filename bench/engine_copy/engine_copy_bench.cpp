// Times the engine's open + import + write of a document of several hundred pages against the qpdf
// command copying the same file, alternating the two, and prints the medians and their ratio.
//
//   bench_engine_copy [SOURCE.pdf] [PAGES] [ROUNDS]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdflib/dynapdf_exports.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Repeats source until the document has at least pages pages.
void MakeBigDocument(const fs::path& source, int pages, const fs::path& big) {
    void* inst = pdfNewPDF();
    int sourcePages = -1;
    if (inst != nullptr && pdfOpenImportFileA(inst, source.c_str(), 0, "") >= 0 &&
        pdfImportPDFFile(inst, 1, 1.0, 1.0) >= 0) {
        sourcePages = pdfGetPageCount(inst);
    }
    if (inst != nullptr) pdfDeletePDF(inst);
    if (sourcePages <= 0) throw std::runtime_error("no pages in " + source.string());
    std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
    for (int have = 0; have < pages; have += sourcePages) argv.push_back(source.string());
    argv.insert(argv.end(), {"--", big.string()});
    int status = Run(argv);
    if (status != 0 && status != 3) throw std::runtime_error("qpdf could not build the document");
}

bool EngineCopy(const fs::path& input, const fs::path& output) {
    void* inst = pdfNewPDF();
    bool ok = inst != nullptr && pdfCreateNewPDFA(inst, "") && pdfSetImportFlags(inst, 0x8FFFFFFE) &&
              pdfOpenImportFileA(inst, input.c_str(), 0, "") >= 0 &&
              pdfImportPDFFile(inst, 1, 1.0, 1.0) >= 0 && pdfCloseImportFile(inst) &&
              pdfOpenOutputFileA(inst, output.c_str()) && pdfCloseFile(inst);
    if (inst != nullptr) pdfDeletePDF(inst);
    return ok;
}

template <typename Body>
double Seconds(Body&& body) {
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    try {
        fs::path source = argc > 1 ? fs::path(argv[1]) : fs::path(CORPUS_DIR) / "latex-hyperref.pdf";
        int pages = argc > 2 ? std::atoi(argv[2]) : 600;
        int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
        std::string scratchPattern = (fs::temp_directory_path() / "engine-copy-XXXXXX").string();
        if (mkdtemp(scratchPattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        fs::path scratch = scratchPattern;
        fs::path big = scratch / "big.pdf";
        MakeBigDocument(source, pages, big);
        std::printf("document: %s, %ju bytes\n", big.c_str(),
                    static_cast<std::uintmax_t>(fs::file_size(big)));

        std::vector<double> engine, qpdf;
        for (int round = 0; round < rounds; ++round) {
            engine.push_back(Seconds([&] {
                if (!EngineCopy(big, scratch / "engine.pdf")) throw std::runtime_error("engine copy failed");
            }));
            qpdf.push_back(Seconds([&] {
                int status = Run({"qpdf", big.string(), (scratch / "qpdf.pdf").string()});
                if (status != 0 && status != 3) throw std::runtime_error("qpdf copy failed");
            }));
        }
        double engineMedian = Median(engine), qpdfMedian = Median(qpdf);
        std::printf("engine open+import+write: %.3f s (median of %d)\n", engineMedian, rounds);
        std::printf("qpdf in.pdf out.pdf:      %.3f s (median of %d)\n", qpdfMedian, rounds);
        std::printf("ratio engine / qpdf:      %.2f\n", engineMedian / qpdfMedian);
        fs::remove_all(scratch);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_engine_copy: %s\n", e.what());
        return 1;
    }
}
