#include "bench/rebrand/bench_package.h"

#include <fstream>
#include <stdexcept>

#include "digest/md5.h"

namespace bench {

namespace fs = std::filesystem;

int WritePackage(const fs::path& pdf, const GeneratedDocument& document, int variables,
                 const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy_file(pdf, folder / "file.dat", fs::copy_options::overwrite_existing);
    std::ofstream out(folder / "variables.dat", std::ios::binary | std::ios::trunc);
    out << DigestToHex(FileDigest((folder / "file.dat").string())) << "\r\n";
    int written = 0;
    auto text = [&](const TextOccurrence& t) {
        out << "1^" << t.text << '^' << t.value << "^Text^" << t.page << "^^" << t.key << "\r\n";
        ++written;
    };
    if (variables == kAllVariables) {
        for (const TextOccurrence& t : document.texts) text(t);
        for (const LinkOccurrence& link : document.links) {
            out << "1^" << link.url << '^' << link.value << "^Link^" << link.page << '^' << link.handle << '^'
                << link.part << "\r\n";
            ++written;
        }
    } else {
        if (static_cast<size_t>(variables) > document.texts.size())
            throw std::runtime_error("the document has only " + std::to_string(document.texts.size()) +
                                     " tagged texts");
        for (int i = 0; i < variables; ++i)
            text(document
                     .texts[static_cast<size_t>(i) * document.texts.size() / static_cast<size_t>(variables)]);
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + (folder / "variables.dat").string());
    return written;
}

}  // namespace bench
