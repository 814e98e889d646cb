#pragma once
// Driving the file-or-folder dialog as a user would: open a folder in it, click an entry of its list,
// press Open.

#include "helpers/DialogStuffQt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace file_dialog_test {

inline QListView* ListOf(QFileDialog* d) { return d->findChild<QListView*>("listView"); }
inline QPushButton* OpenButton(QFileDialog* d) {
  return d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
}

// The row of the entry in the list of the folder the dialog shows, once the folder has been read; invalid
// when it never shows up.
inline QModelIndex EntryIndex(QFileDialog* d, const QString& name) {
  QListView* list = ListOf(d);
  QModelIndex found;
  (void)QTest::qWaitFor(
      [&] {
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r) {
          const QModelIndex i = list->model()->index(r, 0, root);
          if (i.data().toString() == name) {
            found = i;
            return true;
          }
        }
        return false;
      },
      5000);
  return found;
}

// Opens the folder in the dialog and clicks the entry of that name; false when it is not there.
inline bool ClickEntry(QFileDialog* d, const QString& folder, const QString& name) {
  d->setDirectory(folder);
  const QModelIndex i = EntryIndex(d, name);
  if (!i.isValid()) return false;
  QListView* list = ListOf(d);
  list->scrollTo(i);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(i).center());
  return list->selectionModel()->isRowSelected(i.row(), i.parent());
}

// Answers the next file-or-folder dialog run modally: clicks the entry of the folder, then Open (an empty
// name cancels). `shown` tells whether the dialog came up.
inline void AnswerFileOrFolder(const QString& folder, const QString& name, bool* shown) {
  QTimer::singleShot(0, [folder, name, shown] {
    auto* d = qobject_cast<DialogStuff::FileOrFolderDialog*>(QApplication::activeModalWidget());
    *shown = d != nullptr;
    if (d == nullptr) return;
    if (name.isEmpty() || !ClickEntry(d, folder, name)) {
      d->reject();
      return;
    }
    OpenButton(d)->click();
    if (d->isVisible()) d->reject();
  });
}

}  // namespace file_dialog_test
