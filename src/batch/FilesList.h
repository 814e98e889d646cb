#pragma once
// The list of the batch window: two columns (a file's name, its folder) over the list of BatchFiles,
// with several rows selectable. The rows come from a model that reads the list as it stands, so a list
// of a hundred thousand files costs no widget per row.

#include <QAbstractTableModel>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <vector>

class BatchFiles;

class FilesModel : public QAbstractTableModel {
 public:
  explicit FilesModel(const BatchFiles& files, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Shows the rows appended to the list since the last call.
  void RowsAppended();
  // Shows the list afresh after rows were removed.
  void Reload();

 private:
  const BatchFiles& files_;
  int shown_ = 0;
};

class FilesList : public QTreeView {
 public:
  explicit FilesList(QWidget* parent = nullptr);

  // The key as the window's handler takes it ("\x08" backspace, "\x7F" delete, else the typed text);
  // a true answer consumes the key.
  std::function<bool(const QString& key)> KeyDown;

  int64_t ListCount() const;
  // The selected rows, lowest first.
  std::vector<int64_t> SelectedRows() const;
  // The text of a cell.
  QString Cell(int64_t row, int column) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
