#include "cli/loaded_package.h"

#include "cli/command_errors.h"
#include "platform/program_dir.h"

std::string PackageDirectory(const std::string& option) {
    return option.empty() ? ProgramDirectory() : option;
}

LoadedPackage LoadVerifiedPackage(const std::string& directory) {
    LoadedPackage package;
    package.Paths = PackageIn(directory);
    const PackageCheck check = VerifyPackage(package.Paths);
    if (check != PackageCheck::Ok) throw CommandFailure(PackageCheckMessage(check));
    package.Formats.LoadAll(package.Paths.Variables);
    package.FullRows = FullListRows(package.Formats);
    package.UniqueRows = UniqueListRows(package.FullRows);
    return package;
}
