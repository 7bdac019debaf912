// The rebranding run: turns the rows of the two variable lists into variable records and writes a
// rebranded copy of the branded PDF with them. Free of any user interface; the window and the command line
// call exactly this.
//
// Use:
//   RunSettings settings;
//   settings.BrandedPDFPath = package.BrandedPDF;
//   settings.OutputPath = chosenPath;            // or package.Preview with DeleteTargetFirst = true
//   settings.RemoveDuplicates = checkBoxChecked;
//   RunResult result = CollectVariables(fullRows, uniqueRows, settings, formats, progress);
//   if (result.Written) ...                      // result.Status is the final status text
//
// The rows are taken by value (copied from the lists before the run), so events handled during the run
// cannot change them under it. Errors of the run end it with their message as the final status; the one
// error that leaves CollectVariables is the binding's "Cannot delete PDF instance!" when the engine
// library cannot delete its instance at the very end (AppError, for the application-wide error report;
// status and gauge then keep the values of the replacement loop, and a written file stays).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/run_progress.h"
#include "run/run_rows.h"
#include "run/unapplied_variables.h"
#include "variables/UGeneral.h"

namespace run_status {
inline constexpr const char* kPreparing = "Preparing variables to replace...";
inline constexpr const char* kRemovingDuplicates = "Removing duplicated variables...";
inline constexpr const char* kReplacing = "Replacing variables...";
inline constexpr const char* kComplete = "Process complete!";
inline constexpr const char* kNotCreated = "The rebranded PDF could not be created!";
inline constexpr const char* kCannotWrite = "Cannot write the rebranded PDF!";
inline constexpr const char* kCannotOpenBranded = "Cannot open the branded PDF!";
inline constexpr const char* kCannotCreateOutput = "Cannot create the output file!";
}  // namespace run_status

// A failure text with the engine's reason after it ("Cannot create the output file! /x/y.pdf: Permission
// denied"); the text alone when there is no reason.
std::string WithReason(const std::string& text, const std::string& reason);

struct RunSettings {
    std::string BrandedPDFPath;  // the package's "file.dat"
    // What the engine opens, most trusted first: BrandedBytes when set (bytes that passed the package
    // check, which the engine reads where they are, so they must not change during the run); else, with
    // ExpectedDigest, the file checked against it by the engine, which hashes it through the descriptor it
    // then reads it from (a file that differs ends the run with the package check's message; one changed in
    // place during the run is not written from); else the file at BrandedPDFPath as it is.
    std::shared_ptr<const std::string> BrandedBytes;
    std::string ExpectedDigest;
    std::string OutputPath;  // the file to write
    // With duplicate removal on, the unique list's values apply to every record with exactly its key.
    bool RemoveDuplicates = true;
    // Only the rebranded preview deletes its target before the run, so that a stale preview is never
    // opened. Saving leaves an existing file in place until the engine replaces it by a complete new one.
    bool DeleteTargetFirst = false;
    std::string LibraryName;  // engine library to load; empty: TPDF::DefaultLibraryName
    // Fit long values into their line: a value that would push its line past the room it had is condensed
    // and made smaller (off: the rest of the line simply moves behind it).
    bool FitLongValues = false;
    // Receives a line for each value the run fitted, and for each value written the fonts that drew it;
    // empty: nobody listens.
    std::function<void(const std::string&)> Verbose;
    // Characters that cannot stand in a URI are percent-encoded in the values written into link addresses
    // (the command line's values; the window writes what was typed).
    bool PercentEncodeLinkValues = false;
};

struct RunResult {
    bool Written = false;  // the output file was written completely
    std::string Status;    // the final status text
    // Enabled records that changed nothing (their text not on their page, their handle no link, a content
    // of their page not read whole), in record order. A written PDF still has the original there.
    std::vector<UnappliedVariable> NotApplied;
};

// Deletes the target when asked to, builds the records into formats (BuildRunRecords), releases the rows
// and runs RebrandPDF.
RunResult CollectVariables(std::vector<ListRow> fullRows, std::vector<ListRow> uniqueRows,
                           const RunSettings& settings, TFormats& formats, RunProgress& progress);

// Empties formats and fills it with one enabled record per full-list row (Value: the custom value, or the
// default when it is empty); with removeDuplicates, then gives every record whose key equals a unique-list
// row's key byte for byte that row's value.
void BuildRunRecords(const std::vector<ListRow>& fullRows, const std::vector<ListRow>& uniqueRows,
                     bool removeDuplicates, TFormats& formats, RunProgress& progress);

// Imports the branded PDF into a new document with one engine instance, applies every enabled record of
// formats on its page and writes the document to settings.OutputPath. Ends with gauge (100, 0) and the
// final status.
RunResult RebrandPDF(const TFormats& formats, const RunSettings& settings, RunProgress& progress);
