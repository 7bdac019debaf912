/*
 * Tests the ending, not the type: "a.PDF" stays, "a.txt" becomes "a.txt.pdf".
 */
#include "window/window_save_path.h"

QString WithPdfExtension(const QString& name) {
    static const QString kExtension = QStringLiteral(".pdf");
    if (name.isEmpty() || name.endsWith(kExtension, Qt::CaseInsensitive)) return name;
    return name + kExtension;
}
