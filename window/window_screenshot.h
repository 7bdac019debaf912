// The picture of the window for the documentation (scripts/screenshot.sh). Only this path reads the
// environment: VELMORA_SCREENSHOT names the PNG to write; with VELMORA_SCREENSHOT_LOADED=1 the package
// is loaded first and a custom value is typed into the first row.
#pragma once

#include <QString>

class TfrmMain;

// The PNG to write, or an empty text for a normal start.
QString ScreenshotTarget();

// Grabs the shown window into target; returns the program's exit status (0 when the file was written).
int SaveScreenshot(TfrmMain& window, const QString& target);
