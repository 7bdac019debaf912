/*
 * Turns CSV text into rows in one pass over the characters; reading a file means loading it whole,
 * unconverted, and parsing the result. Each comma moves the finished field into the current row,
 * and each line end outside quotes moves the row into the result. The line counter serves only the
 * error messages.
 */
#include "cli/csv_reader.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "cli/command_errors.h"

std::vector<CsvRow> ParseCsv(const std::string& input) {
    std::string_view text = input;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool lineHasContent = false;  // an empty line gives no row, a line of one empty quoted field does
    bool atFieldStart = true;
    int line = 1;
    const auto endRow = [&] {
        if (lineHasContent) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        // Moved-from strings and vectors hold unspecified contents, so clearing is what readies
        // both for the next line.
        row.clear();
        field.clear();
        lineHasContent = false;
        atFieldStart = true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a quote that begins a field opens quoting; in 5" pipe it is an ordinary character
        // and stays in the field.
        if (c == '"' && atFieldStart) {
            // Kept because line grows with breaks inside the quotes, while the error should point
            // at the opening quote.
            const int startLine = line;
            for (++i;; ++i) {
                if (i >= text.size())
                    throw CommandFailure("line " + std::to_string(startLine) + ": unclosed quote");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (text[i] == '\n') ++line;
                field += text[i];
            }
            lineHasContent = true;
            atFieldStart = false;
            // The end of the text counts as a line end, so a quoted last field needs no newline
            // after it.
            const char next = i + 1 < text.size() ? text[i + 1] : '\n';
            if (next != ',' && next != '\n' && next != '\r') {
                throw CommandFailure("line " + std::to_string(line) + ": text after a closing quote");
            }
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            lineHasContent = true;
            atFieldStart = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            ++line;
        } else {
            field += c;
            lineHasContent = true;
            atFieldStart = false;
        }
    }
    // Ends a last line without a newline: "a," gives "a" and an empty field. After a final newline
    // it adds nothing.
    endRow();
    return rows;
}

std::vector<CsvRow> ReadCsvFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandFailure("cannot read \"" + path + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw CommandFailure("cannot read \"" + path + "\"");
    return ParseCsv(text.str());
}
