/*
 * Builds the whole PDF in one string, so that the string's length before an object is added is
 * that object's byte offset.
 */
#include "tests/support/minimal_pdf.h"

#include <cstdio>

namespace testsupport {

std::string MinimalPdf(const std::vector<std::string>& objects, const std::string& version) {
    std::string pdf = "%PDF-" + version + "\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // An entry is exactly 20 bytes, as readers may seek by index; the space before the newline
        // makes up the two-byte line end.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace testsupport
