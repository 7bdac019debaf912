// The benchmark's own documents: pages of text laid out as a TeX-like producer writes them (words as TJ
// strings with kerning and word gaps as adjustments, one embedded TrueType font), each page with its own
// content stream, and a few tagged texts on every page that a package can make variables of.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct DocumentSpec {
    int pages = 300;
    bool compressed = false;  // content streams Flate-compressed, or written as plain text
    // Tagged texts on each page: 0 for the usual mix (one to three a page), else exactly that many.
    int tagsPerPage = 0;
};

// One place a tagged text is drawn, which a package can name as a variable.
struct TextOccurrence {
    int page = 0;  // from 1
    std::string text;
    std::string key;
    std::string value;  // what the rebrand writes in its place
};

// A link annotation whose address holds a replaceable part.
struct LinkOccurrence {
    int page = 0;
    int handle = 0;  // the engine's link handle (annotations counted over the whole document)
    std::string url;
    std::string part;   // the replaceable part of url
    std::string value;  // what replaces it
};

struct GeneratedDocument {
    std::vector<TextOccurrence> texts;
    std::vector<LinkOccurrence> links;
};

// Writes the document to path; throws std::runtime_error when it cannot.
GeneratedDocument MakeDocument(const DocumentSpec& spec, const std::filesystem::path& path);

}  // namespace bench
