/*
 * A non-native Qt open dialog that takes a selected folder as its result instead of entering it,
 * and a modal wrapper that returns the chosen path.
 */
#include "helpers/DialogStuffQt.h"

#include <QFileInfo>
#include <QStringList>

namespace DialogStuff {

FileOrFolderDialog::FileOrFolderDialog(QWidget* parent) : QFileDialog(parent) {
  // The overridden accept runs only in Qt's own dialog, so the native one is turned off.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
}

void FileOrFolderDialog::accept() {
  const QStringList chosen = selectedFiles();
  // Qt's own accept would enter the folder instead of choosing it.
  if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir()) {
    // QDialog::accept skips QFileDialog's own handling, so the dialog closes with the folder still
    // selected, and GetOpenFileOrFolder reads it back from selectedFiles.
    QDialog::accept();
    return;
  }
  QFileDialog::accept();
}

QString GetOpenFileOrFolder(QWidget* parent) {
  FileOrFolderDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace DialogStuff
