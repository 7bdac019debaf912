#include "run/rebrand_run.h"

#include <cstdio>
#include <memory>
#include <new>
#include <unordered_map>

#include "pdflib/dynapdf.h"
#include "platform/app_error.h"
#include "platform/files.h"
#include "platform/str_to_int.h"
#include "platform/string_replace.h"
#include "platform/text_encoding.h"
#include "run/package_check.h"
#include "run/uri_encoding.h"
#include "textedit/pdf_edit_text.h"

namespace {

constexpr uint32_t kImportEverything = 0x8FFFFFFE;
// What pdfOpenImportFileCheckedA returns for a file whose digest is not the expected one.
constexpr int32_t kDigestDiffers = -2;

// The engine library instance and the text engine of one run. Released engine first, each exactly once:
// an object whose release has begun counts as released, also when its release raises.
class RunInstances {
  public:
    explicit RunInstances(const std::string& libraryName) {
        pdf_ = std::make_unique<TPDF>(libraryName);
        engine_ = std::make_unique<CPDFEditText>(*pdf_);
    }
    ~RunInstances() {
        engine_.reset();
        pdf_.reset();  // TPDF's destructor releases an unreleased instance without raising
    }
    RunInstances(const RunInstances&) = delete;
    RunInstances& operator=(const RunInstances&) = delete;

    TPDF& Pdf() { return *pdf_; }
    // The engine's reason for the call that failed last; empty once the instance is released.
    std::string LastErrorMessage() { return pdf_ ? pdf_->LastErrorMessage() : std::string(); }
    CPDFEditText& Engine() { return *engine_; }

    // Raises "Cannot delete PDF instance!" (or the binding's lookup error) from TPDF::Release.
    void Release() {
        engine_.reset();
        if (pdf_) {
            std::unique_ptr<TPDF> pdf = std::move(pdf_);
            pdf->Release();
        }
    }

  private:
    std::unique_ptr<TPDF> pdf_;
    std::unique_ptr<CPDFEditText> engine_;
};

std::string Percent(double factor) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", factor * 100.0);
    return text;
}

// "fitted "VALUE" on page P: scaling S, size Z" for each line of the record's value that the engine fitted.
void ReportFits(const TFormat& record, const CPDFEditText& engine, const RunSettings& settings) {
    if (!settings.Verbose) return;
    for (const CPDFEditText::FittedLine& line : engine.FittedLines) {
        std::string text = "fitted \"" + record.Value + "\" on page " + record.Page +
                           ": horizontal scaling " + Percent(line.Factors.Scaling) + ", size " +
                           Percent(line.Factors.Size);
        if (line.Overrun > 0.0) {
            char rest[64];
            std::snprintf(rest, sizeof rest, "; still %.1f pt too long", line.Overrun);
            text += rest;
        }
        settings.Verbose(text);
    }
}

// "drew "VALUE" on page P with FONTS (how they were found)" for a value the engine wrote; for a value drawn
// in parts of different styles, one line per part: "drew "VALUE" on page P: "PART" with FONTS (how)".
void ReportFonts(const TFormat& record, TPDF& pdf, const CPDFEditText& engine, const RunSettings& settings) {
    if (!settings.Verbose) return;
    const std::u16string value = AnsiToUtf16(record.Value);
    if (value.empty()) return;
    static const char* const kHow[] = {"the document's font", "the same font installed", "its design twin",
                                       "the installed font preferred for the name",
                                       "a font of the same class"};
    auto report = [&](const std::u16string& text, const std::string& what) {
        std::string fonts;
        const int32_t source = pdf.GetTextFont(text.data(), static_cast<int32_t>(text.size()), fonts);
        if (source < 0 || source > 4) return false;
        settings.Verbose("drew \"" + record.Value + "\" on page " + record.Page + what + " with " + fonts +
                         " (" + kHow[source] + ")");
        return true;
    };
    if (report(value, "")) return;
    for (const std::u16string& part : engine.StyledParts) report(part, ": \"" + Utf16ToAnsi(part) + "\"");
}

// Applies one record on its page. Returns why it changed nothing, or an empty text when it was applied.
std::string ApplyRecord(const TFormat& record, TPDF& pdf, CPDFEditText& engine, const RunSettings& settings) {
    // The page's result matters to a text only (link handles count over the whole document): a text
    // variable on a page that cannot be opened ends the run, and the engine's reason says which page.
    const bool pageOpen = pdf.EditPage(StrToInt(record.Page));
    std::string notApplied;
    if (record.ItemType == "Text" || record.ItemType == "Text Link") {
        if (!pageOpen) throw AppError(WithReason(run_status::kNotCreated, pdf.LastErrorMessage()));
        const int32_t found = engine.FindPattern(AnsiToUtf16(record.TaggedText));
        if (!engine.SearchedWhole()) {
            // Matches in the part that was read could have copies in the part that was not: new text drawn
            // over those would overprint them, so nothing is replaced.
            notApplied = "its page could not be read whole, so it was left as it is (" +
                         engine.UnsearchedReason() + ")";
        } else if (found > 0) {
            engine.ReplacePattern(AnsiToUtf16(record.Value));
            ReportFits(record, engine, settings);
            ReportFonts(record, pdf, engine, settings);
        } else {
            notApplied = "the text is not on its page";
        }
    } else {
        const std::string value =
            settings.PercentEncodeLinkValues ? PercentEncodeForUri(record.Value) : record.Value;
        const int32_t handle = StrToInt(record.LinkHandle);
        if (pdf.ChangeLinkAnnot(handle, ReplaceAll(record.TaggedText, record.Variable, value)) < 0) {
            notApplied = pdf.LastErrorMessage();
            if (notApplied.empty()) notApplied = "handle " + record.LinkHandle + " is no link annotation";
        }
    }
    pdf.EndPage();
    return notApplied;
}

bool IsLinkRecord(const TFormat& record) {
    return record.ItemType != "Text" && record.ItemType != "Text Link";
}

// Steps inside the protected block: everything from creating the instances to writing the output. The
// early stops release the instances themselves and raise their message.
bool WriteRebrandedPDF(std::unique_ptr<RunInstances>& instances, const TFormats& formats,
                       const RunSettings& settings, RunProgress& progress,
                       std::vector<UnappliedVariable>& notApplied) {
    instances = std::make_unique<RunInstances>(settings.LibraryName.empty() ? TPDF::DefaultLibraryName
                                                                            : settings.LibraryName);
    TPDF& pdf = instances->Pdf();
    instances->Engine().FitLongValues = settings.FitLongValues;
    const std::string outputPath = settings.OutputPath;

    pdf.CreateNewPDFA("");
    pdf.SetImportFlags(kImportEverything);
    // Checked bytes are opened as they are, read where they are (settings holds them until the instances
    // are released, and every row of a batch reads the same ones). Else the engine reads the file as it
    // needs it; checked against the digest, the file is hashed through the very descriptor the engine reads
    // it from, and a file changed in place meanwhile is not written from.
    const int32_t opened =
        settings.BrandedBytes ? pdf.OpenImportSharedBuffer(*settings.BrandedBytes, 0, "")
        : settings.ExpectedDigest.empty()
            ? pdf.OpenImportFileA(settings.BrandedPDFPath, 0, "")
            : pdf.OpenImportFileCheckedA(settings.BrandedPDFPath, settings.ExpectedDigest, 0, "");
    if (opened == kDigestDiffers) {
        instances->Release();
        throw AppError(PackageCheckMessage(PackageCheck::DigestMismatch));
    }
    if (opened < 0) {
        const std::string reason = pdf.LastErrorMessage();
        instances->Release();
        throw AppError(WithReason(run_status::kCannotOpenBranded, reason));
    }
    pdf.ImportPDFFile(1, 1.0, 1.0);
    pdf.CloseImportFile();

    const int count = formats.Count();
    progress.SetGauge(count, 0);
    progress.SetStatus(run_status::kReplacing);
    for (int i = 0; i < count; ++i) {
        progress.SetGauge(count, i + 1);
        const TFormat& record = formats.Record(i);
        if (!record.Enabled) continue;
        std::string why = ApplyRecord(record, pdf, instances->Engine(), settings);
        if (!why.empty())
            notApplied.push_back(
                UnappliedVariable{record.TaggedText, IsLinkRecord(record), record.Page, std::move(why)});
    }

    bool outputOpened = false;
    if (pdf.HaveOpenDoc()) {
        pdf.SetOnErrorProc(nullptr, nullptr);
        if (!pdf.OpenOutputFileA(outputPath)) {
            const std::string reason = pdf.LastErrorMessage();
            instances->Release();
            throw AppError(WithReason(run_status::kCannotCreateOutput, reason));
        }
        outputOpened = true;
    }
    // Without an open document nothing can have been written to the output, whatever CloseFile says.
    if (!pdf.CloseFile() || !outputOpened)
        throw AppError(WithReason(run_status::kCannotWrite, outputOpened ? pdf.LastErrorMessage() : ""));
    return true;
}

}  // namespace

std::string WithReason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + " " + reason;
}

void BuildRunRecords(const std::vector<ListRow>& fullRows, const std::vector<ListRow>& uniqueRows,
                     bool removeDuplicates, TFormats& formats, RunProgress& progress) {
    const int rowCount = static_cast<int>(fullRows.size());
    progress.SetGauge(rowCount, 0);
    progress.SetStatus(run_status::kPreparing);
    formats.ClearAll();
    for (int i = 0; i < rowCount; ++i) {
        progress.SetGauge(rowCount, i + 1);
        progress.ProcessMessages();
        const ListRow& row = fullRows[i];
        auto record = std::make_unique<TFormat>();
        record->Enabled = true;
        record->TaggedText = row.Caption;
        record->Value = row.Value();
        record->ItemType = row.SubItems[kItemType];
        record->Page = row.SubItems[kPage];
        record->LinkHandle = row.SubItems[kLinkHandle];
        record->Variable = row.SubItems[kVariableKey];
        std::string key = record->TaggedText;  // copied before the record is moved away
        formats.Add(std::move(key), std::move(record));
    }
    if (!removeDuplicates) return;

    progress.SetGauge(rowCount, 0);
    progress.SetStatus(run_status::kRemovingDuplicates);
    // The records of each key (exact, letter case significant), found once: comparing every unique row
    // with every record would grow with the square of the number of variables.
    std::unordered_map<std::string, std::vector<int>> recordsOfKey;
    for (int i = 0; i < formats.Count(); ++i) recordsOfKey[formats.Record(i).Variable].push_back(i);
    for (size_t j = 0; j < uniqueRows.size(); ++j) {
        progress.SetGauge(rowCount, static_cast<int>(j) + 1);
        const ListRow& row = uniqueRows[j];
        const auto found = recordsOfKey.find(row.Key());
        if (found == recordsOfKey.end()) continue;
        for (const int i : found->second) {
            TFormat& record = formats.Record(i);
            record.Value = row.Value();
            record.Enabled = true;
        }
    }
}

RunResult RebrandPDF(const TFormats& formats, const RunSettings& settings, RunProgress& progress) {
    std::unique_ptr<RunInstances> instances;
    RunResult result;
    std::string failure;  // empty while the run succeeds
    try {
        result.Written = WriteRebrandedPDF(instances, formats, settings, progress, result.NotApplied);
    } catch (const std::bad_alloc&) {
        failure = "Out of memory!";
    } catch (const std::exception& error) {
        // "-1" carries no text of its own: the user learns that nothing was written, and the engine's
        // reason for the call that failed (read before anything else reaches the engine).
        const std::string message = error.what();
        if (message.empty() || message == "-1") {
            failure = WithReason(run_status::kNotCreated, instances ? instances->LastErrorMessage() : "");
        } else {
            failure = message;
        }
    }
    if (!result.Written) result.NotApplied.clear();  // nothing was written, so nothing kept the original

    if (instances) instances->Release();  // outside the protected block: its error goes on to the caller

    result.Status = failure.empty() ? run_status::kComplete : failure;
    progress.SetGauge(100, 0);
    progress.SetStatus(result.Status);
    progress.ProcessMessages();
    return result;
}

RunResult CollectVariables(std::vector<ListRow> fullRows, std::vector<ListRow> uniqueRows,
                           const RunSettings& settings, TFormats& formats, RunProgress& progress) {
    if (settings.DeleteTargetFirst && FileExists(settings.OutputPath)) DeleteFileAt(settings.OutputPath);
    BuildRunRecords(fullRows, uniqueRows, settings.RemoveDuplicates, formats, progress);
    // The records carry everything the run needs: the rows' memory goes to the engine instead (on a large
    // package they take about as much as the records themselves).
    std::vector<ListRow>().swap(fullRows);
    std::vector<ListRow>().swap(uniqueRows);
    return RebrandPDF(formats, settings, progress);
}
