// Showing a document in the desktop's default viewer (the command line's preview; the window uses Qt).
#pragma once

#include <string>

// Starts `xdg-open` on the document, as one argument and without a shell, and returns at once: true when
// the opener could be started (not whether a viewer showed the document). The opener is reaped when it
// ends, so no zombie processes remain.
bool OpenWithDesktopViewer(const std::string& path);
