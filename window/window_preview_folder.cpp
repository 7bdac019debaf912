/*
 * Picks the preview's path on every call by testing the package folder first, and keeps one
 * temporary folder for all the calls that need it.
 */
#include "window/window_preview_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <filesystem>

namespace {

bool FolderIsWritable(const std::string& file) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // A bare "test.pdf" has no parent path and stands for the current folder.
    if (folder.empty()) folder = ".";
    // Creating a file needs both write and search permission on its folder, checked for the
    // effective user.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

PreviewFolder::PreviewFolder(std::string packagePreview) : packagePreview_(std::move(packagePreview)) {}

PreviewFolder::~PreviewFolder() = default;

std::string PreviewFolder::PreviewPath(std::string& reason) {
    if (FolderIsWritable(packagePreview_)) return packagePreview_;
    if (!temporary_) {
        // QTemporaryDir makes the folder readable by its owner only.
        temporary_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmora-preview-XXXXXX"));
        if (!temporary_->isValid()) {
            reason = "no temporary folder for the preview: " + temporary_->errorString().toStdString();
            // Dropped so that the next call tries again.
            temporary_.reset();
            return "";
        }
    }
    return QFile::encodeName(temporary_->filePath(QStringLiteral("test.pdf"))).toStdString();
}
