/*
 * Prints a package's unique rows as tab-separated lines below a heading line. Help and stray
 * arguments are dealt with before the package is loaded, and the package is loaded before the
 * heading, so an error raised while loading leaves standard output empty.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/loaded_package.h"

int CommandList(const CommandArguments& args) {
    const ParsedArguments parsed = ParseArguments(args, {{"package", true}});
    if (PrintedHelp("list", parsed.Has("help"))) return 0;
    if (!parsed.Positional().empty())
        throw UsageError("unexpected argument \"" + parsed.Positional().front() + "\"");

    const LoadedPackage package = LoadVerifiedPackage(PackageDirectory(parsed.Value("package")));
    std::printf("KEY\tTYPE\tPAGE\tDEFAULT VALUE\tTAGGED TEXT\n");
    for (const ListRow& row : package.UniqueRows) {
        std::printf("%s\t%s\t%s\t%s\t%s\n", row.Key().c_str(), row.SubItems[kItemType].c_str(),
                    row.SubItems[kPage].c_str(), row.SubItems[kDefaultValue].c_str(), row.Caption.c_str());
    }
    return 0;
}
