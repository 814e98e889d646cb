#pragma once
// The open dialog in which a file of any kind or a folder can be chosen. It is Qt's own dialog: the
// platform's dialogs choose files or folders, never either.

#include <QFileDialog>
#include <QString>

namespace DialogStuff {

// Open with a folder selected chooses that folder; a double-click (or Return) in the list still enters
// it, and a file is chosen as in any open dialog.
class FileOrFolderDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit FileOrFolderDialog(QWidget* parent = nullptr);

 public slots:
  void accept() override;
};

// Runs the dialog modally: the path of the chosen file or folder, empty when the user cancelled.
QString GetOpenFileOrFolder(QWidget* parent);

}  // namespace DialogStuff
