// FindPattern on the scripted library: one page of many records (kerned pieces, gaps between words),
// searched for a phrase that occurs now and then. Measures the engine plus the scripted library's
// delivery of each record.
//
//   bench_search_fake [RECORDS] [ROUNDS]
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "bench/search/bench_timing.h"
#include "pdflib/dynapdf.h"
#include "tests/textedit/fake_pdf_control.h"
#include "textedit/pdf_edit_text.h"

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    void* library = dlopen(FAKE_PDF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return 1;
    auto* state = reinterpret_cast<FakeState* (*)()>(dlsym(library, "fakeState"))();

    // Lines of 8 records; each record a word in two kerned pieces, words 2 page units (a space) apart.
    const std::u16string words[] = {u"Harbor", u"Light",   u"Consulting", u"keeps",
                                    u"its",    u"promise", u"to",         u"you"};
    long long characters = 0;
    double x = 0.0;
    for (int r = 0; r < records; ++r) {
        const std::u16string& word = words[r % 8];
        x = r % 8 == 0 ? 20.0 : x + 2.0;
        const double y = 800.0 - (r / 8 % 100) * 8.0;
        FakeRecord record;
        record.TextMatrix = Matrix{12, 0, 0, 12, x, y};
        record.Pieces = {FakePiece{0.0f, word.substr(0, 2), -1.0f}, FakePiece{0.02f, word.substr(2), -1.0f}};
        state->Page.Records.push_back(record);
        x += 6.0 * static_cast<double>(word.size()) - 12 * 0.02;
        characters += static_cast<long long>(word.size());
    }

    TPDF pdf(FAKE_PDF_LIBRARY);
    int matches = 0;
    {
        CPDFEditText engine(pdf);
        const double seconds = MedianSeconds(rounds, [&] {
            state->Calls.clear();
            state->CallCounts.clear();
            matches = engine.FindPattern(u"Consulting keeps");
        });
        Report("scripted library, one page", seconds, records, characters, matches);
    }
    pdf.Release();
    dlclose(library);
    return 0;
}
