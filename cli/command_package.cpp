/*
 * Makes a package from a PDF: a copy of the document and a variables file that says where each
 * wanted text or link address part occurs. The arguments are checked first, then the document is
 * searched and one line is collected in memory for each find. Output starts only after every text
 * and part has been found at least once, so a failed search leaves the output folder as it was.
 * The PDF is copied before the variables file is written, because that file begins with the digest
 * of the copy.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/imported_document.h"
#include "digest/md5.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "run/package_check.h"
#include "textedit/pdf_edit_text.h"

namespace {

// What one --text argument asks for: the text to search for and the key its lines are stored
// under.
struct TextVariable {
    std::string Text;
    std::string Key;
};

// TEXT[=KEY]: the last "=" starts the key, so a text holding "=" is given with its key.
TextVariable ParseTextVariable(const std::string& argument) {
    const size_t equals = argument.rfind('=');
    // Without "=" the text is its own key. "A=B=C" gives the text "A=B" and the key "C"; "=C"
    // leaves the text empty and is refused below.
    TextVariable variable{argument, argument};
    if (equals != std::string::npos)
        variable = TextVariable{argument.substr(0, equals), argument.substr(equals + 1)};
    if (variable.Text.empty()) throw UsageError("--text needs a non-empty text");
    return variable;
}

// The variables file has no quoting: a field cannot hold the separator, a line break or a zero byte.
void CheckStorable(const std::string& field, const std::string& what) {
    // The length 4 is needed: without it the string would end at the zero byte, and that byte
    // would not be looked for.
    if (field.find_first_of(std::string("^\r\n\0", 4)) != std::string::npos) {
        throw CommandFailure(what + " \"" + field +
                             "\" holds \"^\" or a line break, which a variables file cannot store");
    }
}

// Joins seven fields with "^". The text "Hello" with the key "greeting" on page 3 gives
// "1^Hello^Hello^Text^3^^greeting"; the handle stays empty for a text. The fields are not checked
// here, so callers pass them through CheckStorable first.
std::string RecordLine(const std::string& tagged, const std::string& value, const std::string& type,
                       int32_t page, const std::string& handle, const std::string& key) {
    return "1^" + tagged + "^" + value + "^" + type + "^" + std::to_string(page) + "^" + handle + "^" + key;
}

// A failed write leaves no half file.
void WriteFileWhole(const std::string& path, const std::string& content) {
    try {
        WriteFileAtomically(path, content);
    } catch (const std::system_error& error) {
        throw CommandFailure("cannot write \"" + path + "\": " + error.code().message());
    }
}

}  // namespace

int CommandPackage(const CommandArguments& args) {
    const ParsedArguments parsed = ParseArguments(
        args, {{"output-dir", true}, {"text", true, true}, {"link", true, true}, {"force", false}});
    if (PrintedHelp("package", parsed.Has("help"))) return 0;
    if (parsed.Positional().size() != 1) throw UsageError("package needs exactly one PDF file");
    const std::string source = parsed.Positional().front();
    const std::string outputDir = parsed.Required("output-dir");
    if (outputDir.empty()) throw UsageError("--output-dir needs a folder");
    std::vector<TextVariable> texts;
    for (const std::string& argument : parsed.Values("text")) {
        texts.push_back(ParseTextVariable(argument));
        CheckStorable(texts.back().Text, "the text");
        CheckStorable(texts.back().Key, "the key");
    }
    const std::vector<std::string> urlParts = parsed.Values("link");
    for (const std::string& part : urlParts) {
        if (part.empty()) throw UsageError("--link needs a non-empty address part");
        CheckStorable(part, "the address part");
    }
    if (texts.empty() && urlParts.empty())
        throw UsageError("no variables to find: give at least one --text or --link");
    // A package there is somebody's work: it is replaced only when asked to.
    const PackagePaths existing = PackageIn(outputDir);
    // Either file alone is enough to refuse. This comes before the document is opened, so a
    // refusal costs no search.
    if (!parsed.Has("force")) {
        for (const std::string& file : {existing.BrandedPDF, existing.Variables}) {
            if (std::filesystem::exists(file))
                throw CommandFailure("\"" + file + "\" exists already; --force replaces the package");
        }
    }

    std::vector<std::string> lines;
    {
        ImportedDocument document(source);
        TPDF& pdf = document.Pdf();
        const int32_t pageCount = document.PageCount();
        {
            // The engine lives only in this block and is gone before the document is closed.
            CPDFEditText engine(pdf);
            for (const TextVariable& variable : texts) {
                bool found = false;
                for (int32_t page = 1; page <= pageCount; ++page) {
                    pdf.EditPage(page);
                    const bool onPage = engine.FindPattern(AnsiToUtf16(variable.Text)) > 0;
                    // The page is ended before the result is looked at, so the continue below
                    // cannot leave it open.
                    pdf.EndPage();
                    if (!onPage) continue;
                    // One line for each page that holds the text, however often it occurs there: a
                    // text on pages 2 and 5 gives two lines.
                    lines.push_back(RecordLine(variable.Text, variable.Text, "Text", page, "", variable.Key));
                    found = true;
                }
                if (!found)
                    throw CommandFailure("the text \"" + variable.Text + "\" is on no page of " + source);
            }
        }
        std::vector<bool> partFound(urlParts.size(), false);
        const int32_t annotCount = pdf.GetAnnotCount();
        for (int32_t handle = 0; handle < annotCount; ++handle) {
            TPDF::AnnotInfo info;
            if (!pdf.GetAnnotInfo(handle, info) || !info.isLink) continue;
            for (size_t p = 0; p < urlParts.size(); ++p) {
                // The part may stand anywhere in the address, with letter case respected. Each
                // part is tried on each link, so an address that contains two parts gives two
                // lines with the same handle.
                if (info.uri.find(urlParts[p]) == std::string::npos) continue;
                // Checked only after a match, so an address that cannot be stored stops the
                // command only if it is wanted.
                CheckStorable(info.uri, "the link address");
                lines.push_back(RecordLine(info.uri, urlParts[p], "Link", info.page, std::to_string(handle),
                                           urlParts[p]));
                partFound[p] = true;
            }
        }
        for (size_t p = 0; p < urlParts.size(); ++p) {
            if (!partFound[p])
                throw CommandFailure("no link address of " + source + " contains \"" + urlParts[p] + "\"");
        }
        document.Close();
    }

    std::error_code ec;
    std::filesystem::create_directories(outputDir, ec);
    const PackagePaths package = PackageIn(outputDir);
    if (!CopyFileReplace(source, package.BrandedPDF))
        throw CommandFailure("cannot copy " + source + " to " + package.BrandedPDF);
    // The digest is taken from the copy, not from the source, so it describes the very bytes that
    // lie in the package.
    std::string content = DigestToHex(FileDigest(package.BrandedPDF)) + "\n";
    for (const std::string& line : lines) content += line + "\n";
    WriteFileWhole(package.Variables, content);
    std::printf("%s: %zu variables\n", package.Variables.c_str(), lines.size());
    return 0;
}
