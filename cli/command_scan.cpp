/*
 * Reports what the pages of a PDF hold: text records, links and, when asked for, the matches of
 * given texts. One PageReport is filled for each page while the document is open. The document is
 * then closed, and the reports are printed as one JSON object or as indented text lines. Links are
 * gathered for the whole document before the page loop, whereas records and matches are read while
 * their page is open for editing.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/imported_document.h"
#include "cli/json_writer.h"
#include "cli/page_inventory.h"
#include "platform/text_encoding.h"
#include "textedit/pdf_edit_text.h"

namespace {

struct PageFind {
    std::string Text;
    std::vector<TextMatch> Matches;
};

// Everything printed about one page. Finds has one entry for each --find text, in command-line
// order, even if the text is not on the page.
struct PageReport {
    int32_t Page = 0;
    std::vector<InventoryRecord> Records;
    std::vector<InventoryLink> Links;
    std::vector<PageFind> Finds;
};

// Needs the page to be open in the PDF object the engine works on; CommandScan calls it between
// EditPage and EndPage. A text without a match keeps its entry with an empty list, so the output
// can show a count of 0.
std::vector<PageFind> FindOnPage(CPDFEditText& engine, const std::vector<std::string>& texts) {
    std::vector<PageFind> finds;
    for (const std::string& text : texts) {
        PageFind find{text, {}};
        const int32_t count = engine.FindPattern(AnsiToUtf16(text));
        // The matches are copied out of the engine here, before the next text is searched for with
        // the same engine.
        for (int32_t i = 0; i < count; ++i) find.Matches.push_back(engine.Matches.Get(i));
        finds.push_back(std::move(find));
    }
    return finds;
}

// Builds the whole object in one string and writes it at the end. In each list a comma goes before
// every element but the first, so no list ends with one.
void PrintJson(const std::vector<PageReport>& pages) {
    std::string out = "{\"pages\":[";
    for (size_t p = 0; p < pages.size(); ++p) {
        const PageReport& page = pages[p];
        if (p) out += ',';
        out += "{\"page\":" + std::to_string(page.Page) + ",\"records\":[";
        for (size_t r = 0; r < page.Records.size(); ++r) {
            const InventoryRecord& record = page.Records[r];
            if (r) out += ',';
            out += "{\"content\":" + std::to_string(record.Content) + ",\"text\":" + JsonString(record.Text) +
                   ",\"font\":" + JsonString(record.Font) + ",\"size\":" + JsonNumber(record.Size) +
                   ",\"x\":" + JsonNumber(record.X) + ",\"y\":" + JsonNumber(record.Y) + "}";
        }
        out += "],\"links\":[";
        for (size_t l = 0; l < page.Links.size(); ++l) {
            if (l) out += ',';
            out += "{\"handle\":" + std::to_string(page.Links[l].Handle) +
                   ",\"uri\":" + JsonString(page.Links[l].Uri) + "}";
        }
        out += "]";
        // The "finds" member is left out when no --find was given. With --find it is there on
        // every page, as a text that was not found still has an entry.
        if (!page.Finds.empty()) {
            out += ",\"finds\":[";
            for (size_t f = 0; f < page.Finds.size(); ++f) {
                const PageFind& find = page.Finds[f];
                if (f) out += ',';
                out += "{\"text\":" + JsonString(find.Text) +
                       ",\"count\":" + std::to_string(find.Matches.size()) + ",\"matches\":[";
                for (size_t m = 0; m < find.Matches.size(); ++m) {
                    const TextMatch& match = find.Matches[m];
                    if (m) out += ',';
                    out += "{\"template\":" + std::to_string(match.Template) +
                           ",\"firstRecord\":" + std::to_string(match.FirstRecord) +
                           ",\"lastRecord\":" + std::to_string(match.LastRecord) +
                           ",\"pieceIndex\":" + std::to_string(match.PieceIndex) +
                           ",\"charIndex\":" + std::to_string(match.CharIndex) +
                           ",\"firstInRun\":" + (match.FirstInRun ? "true" : "false") + "}";
                }
                out += "]}";
            }
            out += "]";
        }
        out += "}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
}

// Prints the same reports, one line for each item, with the indent showing what belongs to what.
// The firstInRun mark of a match appears only in the JSON form.
void PrintText(const std::vector<PageReport>& pages) {
    for (const PageReport& page : pages) {
        std::printf("page %d\n", page.Page);
        for (const InventoryRecord& record : page.Records) {
            // A record without a font name shows "-", so that the field is never blank. Numbers
            // and texts go through the same JSON helpers as in PrintJson, so both forms write them
            // alike.
            std::printf("  record content=%d font=%s size=%s x=%s y=%s text=%s\n", record.Content,
                        record.Font.empty() ? "-" : record.Font.c_str(), JsonNumber(record.Size).c_str(),
                        JsonNumber(record.X).c_str(), JsonNumber(record.Y).c_str(),
                        JsonString(record.Text).c_str());
        }
        for (const InventoryLink& link : page.Links) {
            std::printf("  link handle=%d uri=%s\n", link.Handle, JsonString(link.Uri).c_str());
        }
        for (const PageFind& find : page.Finds) {
            std::printf("  find %s count=%zu\n", JsonString(find.Text).c_str(), find.Matches.size());
            for (const TextMatch& match : find.Matches) {
                std::printf("    match template=%d first=%d last=%d piece=%d char=%d\n", match.Template,
                            match.FirstRecord, match.LastRecord, match.PieceIndex, match.CharIndex);
            }
        }
    }
}

}  // namespace

int CommandScan(const CommandArguments& args) {
    const ParsedArguments parsed = ParseArguments(args, {{"json", false}, {"find", true, true}});
    if (PrintedHelp("scan", parsed.Has("help"))) return 0;
    if (parsed.Positional().size() != 1) throw UsageError("scan needs exactly one PDF file");
    const std::vector<std::string> finds = parsed.Values("find");
    for (const std::string& text : finds) {
        // Refused before the document is opened, so a wrong argument costs no import.
        if (text.empty()) throw UsageError("--find needs a non-empty text");
    }

    ImportedDocument document(parsed.Positional().front());
    TPDF& pdf = document.Pdf();
    const int32_t pageCount = document.PageCount();
    std::vector<std::vector<InventoryLink>> links = LinksByPage(pdf, pageCount);
    std::vector<PageReport> pages;
    {
        // One engine serves all pages; the block ends its life before the document is closed.
        CPDFEditText engine(pdf);
        for (int32_t page = 1; page <= pageCount; ++page) {
            PageReport report;
            report.Page = page;
            pdf.EditPage(page);
            report.Records = PageRecords(pdf, page);
            report.Finds = FindOnPage(engine, finds);
            pdf.EndPage();
            // Pages count from 1 and the list from 0, so page 1 takes links[0]. Each entry is
            // moved out once and not read again.
            report.Links = std::move(links[page - 1]);
            pages.push_back(std::move(report));
        }
    }
    // Printing needs only the collected reports, so the document can be closed first.
    document.Close();
    if (parsed.Has("json")) {
        PrintJson(pages);
    } else {
        PrintText(pages);
    }
    return 0;
}
