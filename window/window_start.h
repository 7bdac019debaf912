// The start of velmora-rebrander: its command line (an optional package folder) and what it says when no
// window can be opened.
#pragma once

#include <string>
#include <vector>

// The usage text of --help.
const char* WindowUsage();

// The package folder the window works on: the argument's folder (a variables.dat or any other file given
// in place of its folder stands for the folder that holds it, as a desktop passes a dropped file), or the
// program's own folder without an argument. Empty, with error set, for a path that does not exist or more
// than one argument. Qt's own options are already taken out of args.
std::string PackageFolderFromArguments(const std::vector<std::string>& args, std::string& error);

// From here until WindowStarted, a failure of Qt to open its platform (no display, a display that does not
// answer) prints a clear message and ends the program with status 1 instead of aborting.
void ExitClearlyWithoutDisplay();
void WindowStarted();
