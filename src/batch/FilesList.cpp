/*
 * Exposes the BatchFiles list to a flat tree view as rows of two text columns: the file's name and
 * its parent folder. The model keeps its own row count in shown_, so the list can grow before the
 * view is told. RowsAppended announces only the new tail, and Reload resets the view after
 * removals. The view selects whole rows, several at a time, and hands Backspace and Delete to its
 * KeyDown callback as fixed codes.
 */
#include "batch/FilesList.h"

#include "batch/core/BatchFiles.h"
#include "helpers/WenlosHandyStuffQt.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

FilesModel::FilesModel(const BatchFiles& files, QObject* parent) : QAbstractTableModel(parent), files_(files) {}

int FilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int FilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant FilesModel::data(const QModelIndex& index, int role) const {
  // A row the list no longer holds, but which is still counted in shown_ before Reload, gives an
  // empty value rather than reading past the list.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= files_.Count()) return QVariant();
  const FolderItem& f = files_.File(index.row());
  if (index.column() == 0) return ToQString(f.Name());
  return ToQString(BatchFiles::TrimRightParentName(f));
}

void FilesModel::RowsAppended() {
  // Counts past INT32_MAX are clamped because Qt rows are int. A count that has not grown
  // announces nothing, so only Reload can show a shorter list.
  const int now = static_cast<int>(std::min<int64_t>(files_.Count(), INT32_MAX));
  if (now <= shown_) return;
  beginInsertRows(QModelIndex(), shown_, now - 1);
  shown_ = now;
  endInsertRows();
}

void FilesModel::Reload() {
  beginResetModel();
  shown_ = static_cast<int>(std::min<int64_t>(files_.Count(), INT32_MAX));
  endResetModel();
}

FilesList::FilesList(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideMiddle);
  header()->setStretchLastSection(true);
}

int64_t FilesList::ListCount() const { return model() ? model()->rowCount() : 0; }

std::vector<int64_t> FilesList::SelectedRows() const {
  std::vector<int64_t> rows;
  if (!selectionModel()) return rows;
  // Ranges, not single indexes: selecting all of a long list stays one range.
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  }
  // Ranges come in selection order and can overlap, so sorting and then unique give each row once.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

QString FilesList::Cell(int64_t row, int column) const {
  return model() ? model()->index(static_cast<int>(row), column).data().toString() : QString();
}

void FilesList::keyPressEvent(QKeyEvent* event) {
  QString key = event->text();
  // Backspace and Delete become codes 8 and 127 whatever text the event carries; other keys pass
  // their typed text, which may be empty.
  if (event->key() == Qt::Key_Backspace) key = QString(QChar(8));
  if (event->key() == Qt::Key_Delete) key = QString(QChar(127));
  // A key the callback declines, or any key when no callback is set, goes on to the view's own
  // handling, such as arrow navigation.
  if (KeyDown && KeyDown(key)) {
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void FilesList::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  // Column widths "33%,67%" of the visible width.
  setColumnWidth(0, viewport()->width() * 33 / 100);
}
