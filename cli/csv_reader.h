// Comma-separated values as spreadsheets write them: fields in double quotes may hold commas, line
// breaks and doubled quotes; lines end with LF or CR LF; a UTF-8 byte order mark at the start is skipped.
#pragma once

#include <string>
#include <vector>

using CsvRow = std::vector<std::string>;

// Splits text into rows of fields. Empty lines give no row. Raises CommandFailure for a quote that is
// never closed or text after a closing quote.
std::vector<CsvRow> ParseCsv(const std::string& text);

// Reads and parses a file (CommandFailure when it cannot be read).
std::vector<CsvRow> ReadCsvFile(const std::string& path);
