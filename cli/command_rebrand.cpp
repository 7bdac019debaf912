#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/custom_values.h"
#include "cli/loaded_package.h"
#include "cli/terminal_progress.h"
#include "cli/unapplied_warnings.h"
#include "run/rebrand_run.h"

namespace {

// Writing the copy over the package's own PDF would break the package for every later run.
void RefuseToReplacePackage(const std::string& output, const PackagePaths& package) {
    std::error_code ec;
    if (std::filesystem::equivalent(output, package.BrandedPDF, ec) ||
        std::filesystem::equivalent(output, package.Variables, ec)) {
        throw CommandFailure("the output \"" + output + "\" is a file of the package itself");
    }
}

}  // namespace

int CommandRebrand(const CommandArguments& args) {
    const ParsedArguments parsed = ParseArguments(args, {{"package", true},
                                                         {"output", true},
                                                         {"set", true, true},
                                                         {"keep-duplicates", false},
                                                         {"fit", false},
                                                         {"verbose", false},
                                                         {"strict", false}});
    if (PrintedHelp("rebrand", parsed.Has("help"))) return 0;
    if (!parsed.Positional().empty())
        throw UsageError("unexpected argument \"" + parsed.Positional().front() + "\"");
    const std::string output = parsed.Required("output");
    if (output.empty()) throw UsageError("--output needs a file name");
    std::vector<CustomValue> values;
    for (const std::string& assignment : parsed.Values("set")) values.push_back(ParseAssignment(assignment));
    RequireDistinctKeys(values);

    LoadedPackage package = LoadVerifiedPackage(PackageDirectory(parsed.Value("package")));
    RefuseToReplacePackage(output, package.Paths);
    RunSettings settings;
    settings.BrandedPDFPath = package.Paths.BrandedPDF;
    settings.OutputPath = output;
    settings.RemoveDuplicates = !parsed.Has("keep-duplicates");
    settings.FitLongValues = parsed.Has("fit");
    if (parsed.Has("verbose"))
        settings.Verbose = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    settings.PercentEncodeLinkValues = true;
    ApplyCustomValues(values, settings.RemoveDuplicates, package.FullRows, package.UniqueRows);

    RunResult result;
    {
        std::unique_ptr<RunProgress> progress;
        if (IsTerminal(stderr)) {
            progress = std::make_unique<TerminalProgress>(stderr);
        } else {
            progress = std::make_unique<SilentProgress>();
        }
        result = CollectVariables(package.FullRows, package.UniqueRows, settings, package.Formats, *progress);
    }
    std::printf("%s\n", result.Status.c_str());
    if (!result.Written) return kExitFailure;
    PrintUnappliedWarnings(result.NotApplied);
    return parsed.Has("strict") && !result.NotApplied.empty() ? kExitNotApplied : 0;
}
