#include "window/window_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

const QString kBoxTitle = QStringLiteral("Velmora Rebrander");

// The window's texts end their lines Windows-style; a label shows "\r" as a stray glyph.
QString Shown(const QString& text) {
    QString shown = text;
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

void QtWindowDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, kBoxTitle, Shown(text), QMessageBox::Ok);
}

bool QtWindowDialogs::WarningOkCancel(QWidget* parent, const QString& text) {
    return QMessageBox::warning(parent, kBoxTitle, Shown(text), QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
}

void QtWindowDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, kBoxTitle, Shown(text), QMessageBox::Ok);
}

QString QtWindowDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& directory, const QString& fileName) {
    QFileDialog dialog(parent, title, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The chosen file is replaced without a second question, and the ".pdf" rule is the window's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!fileName.isEmpty()) dialog.selectFile(QDir(directory).filePath(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}
