// The CSV reader of `velmora batch`: any bytes either parse into rows or raise the reader's error.
#include <stdexcept>
#include <string>

#include "cli/csv_reader.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const std::vector<CsvRow> rows = ParseCsv(std::string(reinterpret_cast<const char*>(data), size));
        for (const CsvRow& row : rows) {
            if (row.empty()) __builtin_trap();  // empty lines give no row
        }
    } catch (const std::runtime_error&) {
        // an unclosed quote or text after a closing quote
    }
    return 0;
}
