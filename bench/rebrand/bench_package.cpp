/*
 * Turns a generated document into a package folder: the PDF is copied, its digest becomes the
 * first line of variables.dat, and one line follows for each chosen text and, when everything is
 * asked for, each link. Selection comes first, then the ordering, then the writing.
 */
#include "bench/rebrand/bench_package.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "digest/md5.h"

namespace bench {

namespace fs = std::filesystem;

int WritePackage(const fs::path& pdf, const GeneratedDocument& document, int variables,
                 const fs::path& folder, RecordOrder order) {
    fs::create_directories(folder);
    fs::copy_file(pdf, folder / "file.dat", fs::copy_options::overwrite_existing);
    std::ofstream out(folder / "variables.dat", std::ios::binary | std::ios::trunc);
    out << DigestToHex(FileDigest((folder / "file.dat").string())) << "\r\n";
    int written = 0;
    auto text = [&](const TextOccurrence& t) {
        // A record reads 1^Olivia Brandt^Jane Example^Text^1^^Olivia Brandt; the empty field is
        // where links carry their handle.
        out << "1^" << t.text << '^' << t.value << "^Text^" << t.page << "^^" << t.key << "\r\n";
        ++written;
    };
    // The chosen texts, in page order.
    std::vector<TextOccurrence> texts;
    if (variables == kAllVariables) {
        texts = document.texts;
    } else {
        if (static_cast<size_t>(variables) > document.texts.size())
            throw std::runtime_error("the document has only " + std::to_string(document.texts.size()) +
                                     " tagged texts");
        // Four of ten texts gives the indexes 0, 2, 5 and 7. As variables is at most the number of
        // texts, none is taken twice.
        for (int i = 0; i < variables; ++i)
            texts.push_back(document.texts[static_cast<size_t>(i) * document.texts.size() /
                                           static_cast<size_t>(variables)]);
    }
    if (order == RecordOrder::ByKey) {
        std::vector<std::string> keys;  // in order of first appearance
        for (const TextOccurrence& t : texts)
            if (std::find(keys.begin(), keys.end(), t.key) == keys.end()) keys.push_back(t.key);
        // The sort is stable, so texts with the same key keep their page order.
        std::stable_sort(texts.begin(), texts.end(), [&](const TextOccurrence& a, const TextOccurrence& b) {
            return std::find(keys.begin(), keys.end(), a.key) < std::find(keys.begin(), keys.end(), b.key);
        });
    }
    for (const TextOccurrence& t : texts) text(t);
    if (variables == kAllVariables) {
        for (const LinkOccurrence& link : document.links) {
            out << "1^" << link.url << '^' << link.value << "^Link^" << link.page << '^' << link.handle << '^'
                << link.part << "\r\n";
            ++written;
        }
    }
    // The stream buffers its output, so a failed write may show only after the flush.
    if (!out.flush()) throw std::runtime_error("cannot write " + (folder / "variables.dat").string());
    return written;
}

}  // namespace bench
