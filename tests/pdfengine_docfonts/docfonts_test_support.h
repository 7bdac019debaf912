// Helpers of the document-font tests: a scratch folder per test and what the independent tools (pdffonts,
// pdftotext, pdftoppm) see in a PDF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/poppler_page.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf_text.h"

namespace docfontstest {

// The shared scratch folder, under this namespace.
using testsupport::ScratchFolder;

// The font names pdffonts lists for a page (subset prefixes included).
std::vector<std::string> FontNames(const std::filesystem::path& pdf, int page);

// What pdftotext and pdftoppm see, from the shared test support.
using testsupport::DifferingPixels;
using testsupport::GrayImage;
using testsupport::PageText;
using testsupport::Render;
using testsupport::Word;
using testsupport::Words;

using testsupport::Utf16;
using testsupport::Utf8;

}  // namespace docfontstest
