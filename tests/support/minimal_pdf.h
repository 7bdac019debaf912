// Small hand-made PDFs for tests: a file assembled from its objects with a correct cross-reference table.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A PDF from its objects (object i + 1 is objects[i]; object 1 is the catalog), with a correct xref table.
std::string MinimalPdf(const std::vector<std::string>& objects, const std::string& version = "1.7");

}  // namespace testsupport
