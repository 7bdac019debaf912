// The operators of a content as qpdf's own content parser delivers them, and as the engine's reader
// delivers them, both written out in one text form, so that a test can compare the two byte for byte.
#pragma once

#include <string>

namespace contenttest {

// One line per operator: its name, its byte range and its operands (kind, value, byte range), then a line
// with the end of the last operator and whether the parse was complete. sinkReadsArrays: the reader's sink
// reads the strings and numbers of array operands from the lexer itself, as the interpreter does.
std::string QpdfOperatorDump(const std::string& data);
std::string ReaderOperatorDump(const std::string& data, bool sinkReadsArrays);

}  // namespace contenttest
