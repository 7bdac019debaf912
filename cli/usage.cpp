/*
 * Holds the help of the program and of its commands as fixed strings and hands them out by name.
 * GeneralUsage and CommandUsage only return a pointer, so printing is left to the caller;
 * PrintedHelp looks the text up and writes it to stdout itself. There is no state and no required
 * order of calls. The texts are typed by hand, so a changed option, default or exit status has to
 * be changed here as well.
 */
#include "cli/usage.h"

#include <cstdio>

namespace {

// Raw strings: quotes and line breaks stand as typed, and the text ends at the first closing
// parenthesis directly followed by a double quote, so that pair must not occur inside one. The
// text starts right after the opening parenthesis and ends with a line break, so it prints without
// a blank line on top. The 128+N rule gives 130 for SIGINT, which is signal 2.
constexpr const char* kGeneral = R"(Usage: velmora <command> [options]

Makes personalised copies of a branded PDF package (file.dat + variables.dat) from the command line,
with the same run as the window, and inspects and builds packages.

Commands:
  list      verify the package and print its variables (one line per key)
  rebrand   write a rebranded copy with your values
  batch     write one rebranded copy per row of a CSV file
  scan      show the text records, links and matches the engine sees in a PDF
  package   make a package (file.dat + variables.dat) from a PDF

"velmora <command> --help" describes a command. Exit status: 0 done, 1 failed, 2 wrong usage, 3 written
but some variable not applied (with --strict), 124 past --timeout, 128+N ended by signal N (an interrupted
run removes its temporary files and says which copies were written).
)";

// Keys "Name" and "NAME" share one line here, the first one's, while the help of rebrand asks for
// exact letter case in --set.
constexpr const char* kList = R"(Usage: velmora list [--package DIR]

Verifies the package in DIR (default: the program's directory) like the window's load button, then
prints one tab-separated line per variable key (the window's unique list, keys compared ignoring letter
case, first occurrence kept): KEY, TYPE, PAGE, DEFAULT VALUE, TAGGED TEXT, after a header line.

Exits 1 with the window's message when the package is incomplete or does not match.
)";

// The two limits of --fit multiply: a value 100 points wide may be condensed to 85, then made
// smaller to 72.25, and runs past its room only if that is still too wide. Exit status 3 also
// means that FILE was written, so a script using --strict must not take it for a missing copy.
constexpr const char* kRebrand =
    R"(Usage: velmora rebrand [--package DIR] --output FILE [--set KEY=VALUE]... [--keep-duplicates] [--fit]
                       [--verbose] [--strict] [--timeout SECONDS]

Writes a rebranded copy of the package's PDF to FILE, exactly as the window's save button does.
  --package DIR       the package folder (default: the program's directory)
  --output FILE       the PDF to write; an existing file is replaced only by a complete new one
  --set KEY=VALUE     the custom value of variable KEY (keys match letter case exactly, see "velmora list");
                      variables without one get their default value; one --set per key. In link
                      addresses, characters that cannot stand in a URI are written percent-encoded
  --keep-duplicates   do not merge variables with the same key: --set then applies to every variable with
                      that key (the window's unchecked "Remove duplicated variables")
  --fit               fit long values into their line: a value that would push its line past the room it
                      had (its old end, a page number after it, the text block's edge) is condensed to 85%,
                      then made smaller down to 85%; what is still too long runs past, as without --fit
  --verbose           say on stderr which fonts drew each value, and what was fitted
  --strict            exit 3 when a variable was not applied (the PDF is written all the same)
  --timeout SECONDS   stop the run after SECONDS (exit 124), leaving FILE as it was

Progress goes to stderr when it is a terminal; the final status goes to stdout, with the reason after a
failure. A variable that was not applied (its text not on its page, its handle no link, a content of its
page that could not be read whole) keeps the original and gets a warning on stderr. Exits 0 only when FILE
was written.
)";

constexpr const char* kBatch =
    R"(Usage: velmora batch [--package DIR] --values FILE.csv --output-dir DIR [--jobs N] [--fit]
                     [--strict] [--timeout SECONDS]

Writes one rebranded copy per data row of FILE.csv (comma-separated, double quotes for fields that hold
commas, quotes or line breaks). The header row names the variable keys, exactly as "velmora list" prints
them; an optional column "output" gives each copy's file name inside --output-dir (".pdf" is added when
the name lacks it; default row-N.pdf for data row N, counted from 1). Empty cells mean the default value.
Duplicates are merged as in "rebrand".
  --jobs N    rebrand N rows at a time (default: the number of processors; fewer when the memory
              available would not hold N runs of this PDF at once)
  --fit       fit long values into their line, as "velmora rebrand --fit" does
  --strict    exit 3 when a variable of a written row was not applied (a warning on stderr for each)
  --timeout SECONDS  stop after SECONDS (exit 124): the rows written so far stay, the others leave nothing

Prints one line per row (row number, file, final status) in row order. Exits 1 when any row failed.
)";

// A template drawn by pages 1 and 3 has its records listed twice, so adding up the records of all
// pages counts them more than once.
constexpr const char* kScan = R"(Usage: velmora scan [--json] [--find TEXT]... FILE.pdf

Shows what the engine sees on each page of FILE.pdf:
  text records: content (-1 for the page's own content, else the handle of the template that holds it),
                decoded text, font base name, size, origin x y
  link annotations: handle (as variables files use it) and address
Sizes and origins are in the space of the content that holds the record: page space for the page's own
records, the template's own space for template records. A template's records are listed under every
page that draws it.
  --json       one JSON object: {"pages":[{"page":1,"records":[...],"links":[...]}]}
  --find TEXT  also count TEXT on each page as the rebranding run finds it, with each match's template,
               first and last record, piece and character index (repeatable; in JSON under "finds")
)";

// The last "=" decides: "A=B" means the text A with key B, and "A=B=K" means the text A=B with key
// K. A key given this way therefore cannot hold "=" itself.
constexpr const char* kPackage =
    R"(Usage: velmora package FILE.pdf --output-dir DIR [--text TEXT[=KEY]]... [--link URLPART]... [--force]

Makes a package from FILE.pdf: copies it to DIR/file.dat and writes DIR/variables.dat with its digest and
  for each --text: a "Text" variable on every page where TEXT occurs, key KEY (default: TEXT itself), default
                   value TEXT (a TEXT holding "=" needs an explicit =KEY: the last "=" starts the key)
  for each --link: a "Link" variable for every link whose address contains URLPART, key and default value
                   URLPART, with its page and handle
At least one --text or --link is needed. A TEXT found on no page, or a URLPART in no link address, is an
error, and nothing is written. A package already in DIR is replaced only with --force.
)";

}  // namespace

// The pointer is to static storage: it stays valid for the whole run and must not be freed.
const char* GeneralUsage() {
    return kGeneral;
}

// Names are compared exactly, so "List" and the empty string give nullptr, which callers must
// check before using the result as text. A new command needs its own text, a line here and an
// entry in kGeneral, since nothing ties the three together.
const char* CommandUsage(const std::string& command) {
    if (command == "list") return kList;
    if (command == "rebrand") return kRebrand;
    if (command == "batch") return kBatch;
    if (command == "scan") return kScan;
    if (command == "package") return kPackage;
    return nullptr;
}

// With helpRequested set, command must be one of the names CommandUsage knows, because fputs needs
// a real string. Without it, the name is not looked up at all.
bool PrintedHelp(const std::string& command, bool helpRequested) {
    // The text must not be used as a printf format: kRebrand holds "85%", whose percent sign would
    // be read as a conversion.
    if (helpRequested) std::fputs(CommandUsage(command), stdout);
    return helpRequested;
}
