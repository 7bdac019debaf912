// Helpers of the document-side engine tests: scratch folders, running the independent checkers, small PDFs
// built with qpdf's API, and what qpdf's JSON says about a written file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace enginetest {

// The shared helpers, under this namespace.
using testsupport::ReadBytes;
using testsupport::RunTool;
using testsupport::ScratchFolder;
using testsupport::ToolResult;
using testsupport::WriteBytes;

// Two pages with text in Helvetica, a form drawn on both pages (with a nested form), annotations
// (page 1: a link with a destination, a text note, a non-dictionary entry; page 2: a link with a URI action,
// a link with a GoTo action) and a two-entry outline.
void WriteSamplePdf(const std::filesystem::path& file);

// One page whose form draws itself: a cycle of templates.
void WriteCyclicFormPdf(const std::filesystem::path& file);

// The object number of resource name of category (/XObject, /Font) in page's resources (page from 1).
int ResourceObjectNumber(const std::filesystem::path& file, int page, const std::string& category,
                         const std::string& name);

// What independent tools see in a PDF.
struct AnnotationSummary {
    std::string subtype;
    std::string uri;  // of a URI action, as raw PDF string bytes
    bool hasDest = false;
    bool operator==(const AnnotationSummary&) const = default;
};
struct DocumentSummary {
    std::vector<std::vector<AnnotationSummary>> annotationsByPage;
    std::vector<std::string> outlineTitles;  // depth first, with page numbers: "title@page"
    std::string pageSizes;                   // pdfinfo's page size lines
    bool operator==(const DocumentSummary&) const = default;
};
DocumentSummary Summarize(const std::filesystem::path& file);

// Exit code of qpdf --check (0: no errors, no warnings) and its output.
ToolResult QpdfCheck(const std::filesystem::path& file, const std::string& password = "");

// pdftoppm's rendering of every page at 50 dpi, one PPM per page, in page order.
std::vector<std::string> RenderPages(const std::filesystem::path& file, const std::filesystem::path& scratch);

}  // namespace enginetest
