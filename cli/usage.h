// The help texts of velmora and its commands.
#pragma once

#include <string>

// The overview of all commands (velmora --help).
const char* GeneralUsage();

// The help of one command; nullptr for a name that is no command.
const char* CommandUsage(const std::string& command);

// Prints the command's help on stdout when --help was given; true if it did.
bool PrintedHelp(const std::string& command, bool helpRequested);
