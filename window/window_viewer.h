// Showing a PDF in the desktop's default viewer. Behind an interface so that tests never start a viewer.
#pragma once

#include <QString>

class DocumentViewer {
  public:
    virtual ~DocumentViewer() = default;
    // Asks the desktop to open the document. False when no viewer could be started (whether a started
    // viewer showed the document is not known).
    virtual bool Open(const QString& path) = 0;
};

// QDesktopServices with a file URL.
class DesktopDocumentViewer final : public DocumentViewer {
  public:
    bool Open(const QString& path) override;
};
