// Packages (file.dat + variables.dat) of a benchmark document: every variable of the document, or an evenly
// spread selection of a given number of them.
#pragma once

#include <filesystem>

#include "bench/rebrand/bench_document.h"

namespace bench {

// Every tagged text and link of document as a variable.
constexpr int kAllVariables = -1;

// How the records are ordered: by key, each key's pages in order (as velmora package writes them), or by
// page.
enum class RecordOrder { ByKey, ByPage };

// Copies pdf into folder as file.dat and writes variables.dat with its digest and variables records:
// kAllVariables, or that many of the document's text variables spread evenly over its pages (no links).
// Returns the number of records written.
int WritePackage(const std::filesystem::path& pdf, const GeneratedDocument& document, int variables,
                 const std::filesystem::path& folder, RecordOrder order = RecordOrder::ByKey);

}  // namespace bench
