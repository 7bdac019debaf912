#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "cli/arguments.h"
#include "cli/command_errors.h"
#include "cli/commands.h"
#include "cli/custom_values.h"
#include "cli/interrupt_guard.h"
#include "cli/loaded_package.h"
#include "cli/terminal_progress.h"
#include "cli/unapplied_warnings.h"
#include "pdflib/dynapdf.h"
#include "pdflib/engine_preload.h"
#include "run/package_check.h"
#include "run/rebrand_run.h"

int CommandRebrand(const CommandArguments& args) {
    const ParsedArguments parsed = ParseArguments(args, {{"package", true},
                                                         {"output", true},
                                                         {"set", true, true},
                                                         {"keep-duplicates", false},
                                                         {"fit", false},
                                                         {"verbose", false},
                                                         {"strict", false},
                                                         {"timeout", true}});
    if (PrintedHelp("rebrand", parsed.Has("help"))) return 0;
    if (!parsed.Positional().empty())
        throw UsageError("unexpected argument \"" + parsed.Positional().front() + "\"");
    const std::string output = parsed.Required("output");
    if (output.empty()) throw UsageError("--output needs a file name");
    std::vector<CustomValue> values;
    for (const std::string& assignment : parsed.Values("set")) values.push_back(ParseAssignment(assignment));
    RequireDistinctKeys(values);

    EnginePreload preload(TPDF::DefaultLibraryName);  // while the package is read and checked
    // The branded PDF is hashed once, by the engine as it opens it (through the descriptor it then reads
    // the document from, as it needs it, so that the document is never held in memory whole).
    LoadedPackage package =
        LoadVerifiedPackage(PackageDirectory(parsed.Value("package")), DigestCheck::AtCheckedOpen);
    if (const std::string problem = PackageFileProblem(output, package.Paths); !problem.empty())
        throw CommandFailure(problem);
    RunSettings settings;
    settings.BrandedPDFPath = package.Paths.BrandedPDF;
    settings.ExpectedDigest = package.ExpectedDigest;
    settings.OutputPath = output;
    settings.RemoveDuplicates = !parsed.Has("keep-duplicates");
    settings.FitLongValues = parsed.Has("fit");
    if (parsed.Has("verbose"))
        settings.Verbose = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    settings.PercentEncodeLinkValues = true;
    ApplyCustomValues(values, settings.RemoveDuplicates, package.FullRows, package.UniqueRows);

    const double timeout = parsed.Has("timeout") ? ParseTimeout(parsed.Value("timeout")) : 0;
    RunResult result;
    preload.Wait();  // before the guard: every thread of the run starts with the signals blocked
    {
        const InterruptGuard guard(
            [](const std::string& why) {
                std::fprintf(stderr, "velmora: %s: the run was stopped and its temporary file removed\n",
                             why.c_str());
            },
            timeout);
        std::unique_ptr<RunProgress> progress;
        if (IsTerminal(stderr)) {
            progress = std::make_unique<TerminalProgress>(stderr);
        } else {
            progress = std::make_unique<SilentProgress>();
        }
        // The rows are needed no more: the run takes them over instead of a copy.
        result = CollectVariables(std::move(package.FullRows), std::move(package.UniqueRows), settings,
                                  package.Formats, *progress);
    }
    // A package of another PDF fails as its check fails when the package is loaded.
    if (!result.Written && result.Status == PackageCheckMessage(PackageCheck::DigestMismatch))
        throw CommandFailure(result.Status);
    std::printf("%s\n", result.Status.c_str());
    if (!result.Written) return kExitFailure;
    PrintUnappliedWarnings(result.NotApplied);
    return parsed.Has("strict") && !result.NotApplied.empty() ? kExitNotApplied : 0;
}
