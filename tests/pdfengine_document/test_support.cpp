/*
 * Builds small PDFs in memory with qpdf's object API, saves them, and reads PDF files back through
 * command line tools so that tests can compare plain values. The writers work bottom up: resources
 * and forms first, then pages, then the annotations and outline entries that point at those pages.
 * Reading back turns qpdf's JSON into structs through lookups that tolerate missing values, and
 * adds size lines from pdfinfo. Calls share nothing but the files on disk, so a file must be
 * written before it is summarized, checked or rendered.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <sstream>
#include <stdexcept>

namespace enginetest {

namespace fs = std::filesystem;

namespace {

QPDFObjectHandle Parse(QPDF& pdf, const std::string& text) {
    return QPDFObjectHandle::parse(&pdf, text);
}

// newStream makes an indirect object, so several resource dictionaries can refer to the same form.
// The resources handle shares its dictionary with the form: keys added after this call still reach
// it, which WriteCyclicFormPdf relies on.
QPDFObjectHandle Form(QPDF& pdf, const std::string& content, QPDFObjectHandle resources) {
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", Parse(pdf, "[0 0 300 100]"));
    dict.replaceKey("/Resources", resources);
    return form;
}

QPDFObjectHandle AddPage(QPDF& pdf, const std::string& content, QPDFObjectHandle resources) {
    QPDFObjectHandle page = Parse(pdf, "<< /Type /Page /MediaBox [0 0 612 792] >>");
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    // The page is made indirect so that destinations can refer to it; false appends it at the end,
    // which is why back() below is the page just added.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    return pdf.getAllPages().back();
}

void Save(QPDF& pdf, const fs::path& file) {
    QPDFWriter writer(pdf, file.c_str());
    // A fixed /ID keeps the output from differing between runs, and without object streams no
    // object is packed inside another.
    writer.setStaticID(true);
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
}

}  // namespace

void WriteSamplePdf(const fs::path& file) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        Parse(pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    // The page resources and both forms reach the same indirect font through this dictionary, so a
    // test can expect one font handle on both pages.
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);

    QPDFObjectHandle innerResources = QPDFObjectHandle::newDictionary();
    innerResources.replaceKey("/Font", fonts);
    QPDFObjectHandle inner = Form(pdf, "BT /F1 10 Tf 0 20 Td (Nested form) Tj ET", innerResources);
    QPDFObjectHandle outerResources = QPDFObjectHandle::newDictionary();
    outerResources.replaceKey("/Font", fonts);
    outerResources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    outerResources.getKey("/XObject").replaceKey("/Fm1", inner);
    QPDFObjectHandle outer = Form(pdf, "BT /F1 12 Tf 0 50 Td (In a form) Tj ET /Fm1 Do", outerResources);

    QPDFObjectHandle pageResources = QPDFObjectHandle::newDictionary();
    pageResources.replaceKey("/Font", fonts);
    pageResources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    pageResources.getKey("/XObject").replaceKey("/Fm0", outer);

    // Page 1 draws the outer form twice, at y 400 and y 200, and page 2 draws it once: three uses
    // of one object.
    QPDFObjectHandle page1 = AddPage(pdf,
                                     "BT /F1 24 Tf 72 700 Td (Hello World) Tj ET\n"
                                     "q 1 0 0 1 100 400 cm /Fm0 Do Q q 1 0 0 1 100 200 cm /Fm0 Do Q\n",
                                     pageResources);
    QPDFObjectHandle page2 = AddPage(
        pdf, "BT /F1 18 Tf 72 700 Td (Page two) Tj ET\nq 1 0 0 1 50 300 cm /Fm0 Do Q\n", pageResources);

    // Annotations wait until both pages exist, since a destination holds a reference to its page.
    QPDFObjectHandle linkToPage2 = pdf.makeIndirectObject(
        Parse(pdf, "<< /Type /Annot /Subtype /Link /Rect [72 690 200 720] /Border [0 0 0] >>"));
    linkToPage2.replaceKey("/Dest", QPDFObjectHandle::newArray({page2, QPDFObjectHandle::newName("/Fit")}));
    QPDFObjectHandle note = pdf.makeIndirectObject(
        Parse(pdf, "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (A note) >>"));
    // The null keeps its place in the array: three entries, but only two annotations.
    page1.replaceKey("/Annots", QPDFObjectHandle::newArray({linkToPage2, note, QPDFObjectHandle::newNull()}));

    QPDFObjectHandle uriLink =
        pdf.makeIndirectObject(Parse(pdf,
                                     "<< /Type /Annot /Subtype /Link /Rect [72 690 200 720] /Border [0 0 0] "
                                     "/A << /S /URI /URI (https://vendor.example/start) >> >>"));
    QPDFObjectHandle goToLink =
        Parse(pdf, "<< /Type /Annot /Subtype /Link /Rect [72 600 200 630] /Border [0 0 0] >>");
    goToLink.replaceKey("/A", QPDFObjectHandle::newDictionary());
    goToLink.getKey("/A").replaceKey("/S", QPDFObjectHandle::newName("/GoTo"));
    goToLink.getKey("/A").replaceKey("/D",
                                     QPDFObjectHandle::newArray({page1, QPDFObjectHandle::newName("/Fit")}));
    page2.replaceKey("/Annots", QPDFObjectHandle::newArray({uriLink, goToLink}));  // the second one direct

    // These three refer to each other in circles (/Parent and /First, /Next and /Prev), so they
    // are made indirect before being linked; direct objects would nest without end.
    QPDFObjectHandle outlines = pdf.makeIndirectObject(Parse(pdf, "<< /Type /Outlines /Count 2 >>"));
    QPDFObjectHandle first = pdf.makeIndirectObject(Parse(pdf, "<< /Title (First) >>"));
    QPDFObjectHandle second = pdf.makeIndirectObject(Parse(pdf, "<< /Title (Second) >>"));
    first.replaceKey("/Parent", outlines);
    first.replaceKey("/Next", second);
    first.replaceKey("/Dest", QPDFObjectHandle::newArray({page1, QPDFObjectHandle::newName("/Fit")}));
    second.replaceKey("/Parent", outlines);
    second.replaceKey("/Prev", first);
    second.replaceKey("/Dest", QPDFObjectHandle::newArray({page2, QPDFObjectHandle::newName("/Fit")}));
    outlines.replaceKey("/First", first);
    outlines.replaceKey("/Last", second);
    pdf.getRoot().replaceKey("/Outlines", outlines);
    Save(pdf, file);
}

void WriteCyclicFormPdf(const fs::path& file) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle form = Form(pdf, "0 0 m 10 10 l S /FmA Do", resources);
    // The form already holds resources, so adding /XObject now closes the loop: form, resources,
    // /FmA, the same form. It passes through the form's indirect reference, so writing the file
    // still ends.
    resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    resources.getKey("/XObject").replaceKey("/FmA", form);
    QPDFObjectHandle pageResources = QPDFObjectHandle::newDictionary();
    pageResources.replaceKey("/XObject", resources.getKey("/XObject"));
    AddPage(pdf, "/FmA Do", pageResources);
    Save(pdf, file);
}

// Looks in the saved file because QPDFWriter renumbers objects, so handles used while building may
// carry other numbers. Page 0 or a page past the last makes at() throw. An entry held directly,
// not by reference, gives 0.
int ResourceObjectNumber(const fs::path& file, int page, const std::string& category,
                         const std::string& name) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFObjectHandle pageObject = pdf.getAllPages().at(static_cast<std::size_t>(page - 1));
    return pageObject.getKey("/Resources").getKey(category).getKey(name).getObjectID();
}

namespace {

// A missing key, or an object that is no dictionary, gives null, so lookups can be chained without
// checks between them.
JSON Member(const JSON& object, const std::string& key) {
    JSON found = JSON::makeNull();
    object.forEachDictItem([&](const std::string& k, JSON value) {
        if (k == key) found = value;
    });
    return found;
}

std::vector<JSON> Items(const JSON& array) {
    std::vector<JSON> items;
    array.forEachArrayItem([&](JSON value) { items.push_back(value); });
    return items;
}

std::string String(const JSON& value) {
    std::string text;
    value.getString(text);
    return text;
}

// A PDF string in qpdf's JSON: "u:" text (PDFDocEncoding here) or "b:" hexadecimal bytes.
std::string PdfStringBytes(const std::string& encoded) {
    // For example, "b:c3a9" gives the two bytes C3 A9. Text with neither prefix gives an empty
    // string.
    if (encoded.rfind("b:", 0) == 0) return QUtil::hex_decode(encoded.substr(2));
    std::string bytes;
    if (encoded.rfind("u:", 0) == 0) QUtil::utf8_to_pdf_doc(encoded.substr(2), bytes);
    return bytes;
}

// A parent's title comes before those of its kids. Without a page number nothing follows the "@";
// the sample's first entry gives "First@1".
void CollectOutlines(const JSON& items, std::vector<std::string>& titles) {
    for (const JSON& item : Items(items)) {
        std::string page;
        Member(item, "destpageposfrom1").getNumber(page);
        titles.push_back(String(Member(item, "title")) + "@" + page);
        CollectOutlines(Member(item, "kids"), titles);
    }
}

}  // namespace

DocumentSummary Summarize(const fs::path& file) {
    ToolResult json = RunTool(
        {"qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages", "--json-key=outlines", file.string()},
        false);
    // Exit code 3 means qpdf finished with warnings, so its JSON is still usable.
    if (json.exitCode != 0 && json.exitCode != 3) throw std::runtime_error("qpdf --json: " + json.output);
    JSON root = JSON::parse(json.output);
    // In version 2 of the JSON, "qpdf" is an array: a header first, then the objects keyed by
    // reference.
    JSON objects = Items(Member(root, "qpdf")).at(1);
    // Follows one reference: "12 0 R" is looked up as "obj:12 0 R" and its "value" returned.
    // Values that are not strings come back unchanged.
    auto resolve = [&](const JSON& value) {
        std::string reference;
        if (value.getString(reference)) return Member(Member(objects, "obj:" + reference), "value");
        return value;
    };

    DocumentSummary summary;
    for (const JSON& page : Items(Member(root, "pages"))) {
        JSON pageDict = resolve(Member(page, "object"));
        std::vector<AnnotationSummary> annotations;
        for (const JSON& entry : Items(resolve(Member(pageDict, "/Annots")))) {
            JSON annotation = resolve(entry);
            if (!annotation.isDictionary()) continue;
            AnnotationSummary a;
            a.subtype = String(Member(annotation, "/Subtype"));
            a.hasDest = !Member(annotation, "/Dest").isNull();
            JSON action = resolve(Member(annotation, "/A"));
            if (action.isDictionary() && String(Member(action, "/S")) == "/URI") {
                a.uri = PdfStringBytes(String(Member(action, "/URI")));
            }
            annotations.push_back(a);
        }
        // Pages without annotations add an empty list too, so index 0 stays page 1.
        summary.annotationsByPage.push_back(annotations);
    }
    CollectOutlines(Member(root, "outlines"), summary.outlineTitles);

    ToolResult info = RunTool({"pdfinfo", "-f", "1", "-l", "100000", file.string()});
    std::istringstream lines(info.output);
    std::string line;
    while (std::getline(lines, line)) {
        // The space after "Page" leaves out the "Pages:" count line.
        if (line.rfind("Page ", 0) == 0 &&
            (line.find(" size:") != std::string::npos || line.find(" rot:") != std::string::npos)) {
            summary.pageSizes += line + "\n";
        }
    }
    return summary;
}

ToolResult QpdfCheck(const fs::path& file, const std::string& password) {
    return RunTool({"qpdf", "--password=" + password, "--check", file.string()});
}

// The folder is named after the file, so files with different names can share one scratch folder.
// Everything found in it is returned, so images left from an earlier rendering would be included.
std::vector<std::string> RenderPages(const fs::path& file, const fs::path& scratch) {
    fs::path folder = scratch / ("render-" + file.filename().string());
    fs::create_directories(folder);
    ToolResult rendered = RunTool({"pdftoppm", "-r", "50", file.string(), (folder / "page").string()});
    if (rendered.exitCode != 0) throw std::runtime_error("pdftoppm: " + rendered.output);
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(folder)) pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());  // pdftoppm pads the page numbers to one width
    std::vector<std::string> images;
    for (const fs::path& page : pages) images.push_back(ReadBytes(page));
    return images;
}

}  // namespace enginetest
