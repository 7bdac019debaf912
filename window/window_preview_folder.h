// Where the previews write "test.pdf": beside the package, as the window always did, while that folder is
// writable; otherwise (an installed package under /usr/share, a read-only medium) in a private temporary
// folder of the window's own, made on first use and removed with the window.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>

class PreviewFolder {
  public:
    // packagePreview: the package folder's "test.pdf".
    explicit PreviewFolder(std::string packagePreview);
    ~PreviewFolder();
    PreviewFolder(const PreviewFolder&) = delete;
    PreviewFolder& operator=(const PreviewFolder&) = delete;

    // The path of the preview to write now. Empty when no folder can take it; reason then says why.
    std::string PreviewPath(std::string& reason);

  private:
    std::string packagePreview_;
    std::unique_ptr<QTemporaryDir> temporary_;
};
