// velmora: the command-line front end. Every error ends here as a message on stderr and an exit status;
// nothing terminates the process otherwise.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command_errors.h"
#include "cli/commands.h"
#include "cli/usage.h"

namespace {

// Chooses the command by the first argument alone and hands it the rest; what the command returns
// becomes the exit status.
int Dispatch(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args.front();
    // Help counts only in first place: "velmora list --help" goes to CommandList with "--help" as
    // its argument.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(GeneralUsage(), stdout);
        return 0;
    }
    const CommandArguments rest(args.begin() + 1, args.end());
    if (command == "list") return CommandList(rest);
    if (command == "rebrand") return CommandRebrand(rest);
    if (command == "batch") return CommandBatch(rest);
    if (command == "scan") return CommandScan(rest);
    if (command == "package") return CommandPackage(rest);
    throw UsageError("unknown command \"" + command + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Skips argv[0], the program's name, so args.front() is the command.
        return Dispatch(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        // Messages can hold text typed by the user, so they are passed as arguments and never as
        // the format. This handler stays ahead of the std::exception one because the first match
        // wins, and only it gives the hint and kExitUsage.
        std::fprintf(stderr, "velmora: %s\nTry \"velmora --help\".\n", error.what());
        return kExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmora: %s\n", error.what());
        return kExitFailure;
    } catch (...) {
        std::fputs("velmora: unexpected error\n", stderr);
        return kExitFailure;
    }
}
