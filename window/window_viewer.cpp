/*
 * Uses fromLocalFile so that "#" or "%" in a file name stays part of the path.
 */
#include "window/window_viewer.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopDocumentViewer::Open(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
