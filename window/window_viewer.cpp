#include "window/window_viewer.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopDocumentViewer::Open(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
