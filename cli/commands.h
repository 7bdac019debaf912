// The velmora commands. Each takes its own arguments (after the command name), writes its output and
// returns the exit status; failures are raised as UsageError or CommandFailure (cli/command_errors.h).
#pragma once

#include <string>
#include <vector>

#include "cli/usage.h"

using CommandArguments = std::vector<std::string>;

int CommandList(const CommandArguments& args);
int CommandRebrand(const CommandArguments& args);
int CommandBatch(const CommandArguments& args);
int CommandScan(const CommandArguments& args);
int CommandPackage(const CommandArguments& args);
