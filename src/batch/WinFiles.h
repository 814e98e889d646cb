#pragma once
// The batch window "Convert / Verify Text Files": a list of files, where converted files go, which file
// types a folder scan collects, and the buttons that add files, convert them and pop up the file tools.
// The work itself is BatchFiles (batch/core), which this window drives and brackets with its progress
// strip and the feedback window.
//
// Instances:
// - WinFiles::Shared(): the shared window, created (and so shown) when there is none; closing it
//   discards it with its list, and the next call makes a fresh, empty one.
// - SpecialWindow::Make<WinFiles>(): a fresh window for one job, shown at once; it lives until it is
//   closed (it is deleted on close).
// Each instance owns its list; the three options are shared through the preferences store.

#include "batch/core/BatchFiles.h"
#include "helpers/SpecialWindow.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class FilesList;
class FilesModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class TinyPrefs;
class XButton;

class WinFiles : public SpecialWindow {
  Q_OBJECT

 public:
  WinFiles();
  ~WinFiles() override;

  // The shared instance, created and shown when none exists.
  static WinFiles* Shared();

  // --- What other windows call ---

  // Shows the open dialog; false when the user cancelled. A chosen file is added as named explicitly,
  // a chosen folder is walked.
  bool AddOneFile();
  // Adds the item (nullopt beeps) inside the progress bracket: a file, or a folder with its files.
  void StartGetFile(const std::optional<FolderItem>& f, bool isExplicit);
  // Adds every entry as named explicitly, without entering subfolders (the file list).
  void StartGetMultiFiles(const std::optional<std::vector<FolderItem>>& files);
  // Adds the files and folders of a drop (its local-file URLs, up to the first entry that is none);
  // a single item counts as named explicitly.
  void mDropObject(const QMimeData* obj);
  // Asks the settings window for a converter with a preview of one listed file, then converts every
  // listed file.
  void Convert();
  // Writes a repaired copy of every listed file that holds bad UTF-8 into "Tallowby_FixedUTF8".
  void mRepair();

  // --- Controls ---

  FilesList* ListBox1 = nullptr;
  XButton* pbConvertAll = nullptr;
  QLabel* StaticText1 = nullptr;
  XButton* pbAdd = nullptr;
  XButton* pbFolder = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QComboBox* pmMoveType = nullptr;
  QLineEdit* efTypes = nullptr;
  QLabel* StaticText2 = nullptr;
  QCheckBox* ckAllSubFolders = nullptr;
  XButton* pbAction = nullptr;

  // --- Handlers ---

  // Backspace or delete removes the selected rows; true when the key was taken.
  bool ListBox1_KeyDown(const QString& key);
  void pbConvertAll_Action();
  void pbAdd_Action();
  void pbFolder_Action();
  void pmMoveType_Open();
  void pmMoveType_Change();
  void efTypes_TextChange();
  void efTypes_Open();
  void ckAllSubFolders_Open();
  void ckAllSubFolders_Action();
  // Pops up the Tools menu at the button when the list holds files, else beeps.
  bool pbAction_MouseDown(int x, int y);

  // Clear is enabled exactly while a row is selected.
  void Event_EnableMenuItems() override;

  bool _EditClear_Action();
  bool _EditSelectAll_Action();
  bool _ToolsRepairUTF8_Action();
  bool _ToolsVerifyUnicode_Action();
  bool _ToolsVerifyUnicodeXML_Action();
  bool _ToolsDetectUni_Action();
  bool _ToolsGuessXMLEncoding_Action();
  bool _ToolsRemoveOriginals_Action();

  // The open dialog (a file or a folder) and the folder dialog; tests put their own answer in place.
  std::function<std::optional<FolderItem>()> GetOpenFolderItem;
  std::function<std::optional<FolderItem>()> SelectFolder;

  // The list and the work on it (Types, AnyFileType, MoveOriginals and the listed files).
  BatchFiles& Files() { return files_; }
  const BatchFiles& Files() const { return files_; }
  // True while a batch operation runs (the window then takes no input and cannot be closed).
  bool Busy() const { return busy_ > 0; }
  // During a run the window repaints at most this often (milliseconds).
  int PaintInterval = 100;

  // The preference keys of the three options.
  static constexpr const char* kKeyMove = "winfiles_move";
  static constexpr const char* kKeyTypes = "winfiles_types";
  static constexpr const char* kKeySubfolders = "winfiles_subfolders";

 protected:
  void Layout() override;
  void CreateControls() override;
  void Event_Open() override;
  bool Event_CancelClose(bool appQuitting) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  void AddMenuHandlers();
  void DeleteSelected();
  void GotNewFile(const std::optional<FolderItem>& f, int32_t depth, bool isExplicit, bool sub);
  void EnabledTry();
  void CollectTypes();
  void StartProgress(int32_t count);
  void NextProgress();
  void EndProgress(const String& summary);
  void SetProgressVis(bool visible);
  void mGuessUnicode(bool xml);
  void mRemoveOriginals();
  // The selected row that the preview prefers: the first selected, -1 when none.
  int64_t ListIndex() const;

 private:
  void _CreateControls0();
  void mUniVerify(bool xml);
  bool WeHaveFiles() const;
  // Shows rows added to the list since the model last looked.
  void RowsAdded();
  // Lets the window repaint during a long run, at most a few times a second; user input waits.
  void KeepPainted(bool now = false);
  // Runs a batch operation with the window taking no input; a fault inside it is logged to the Feedback
  // list, so the caller always ends its bracket. False when another run is going on (nothing ran). The
  // end of a bracket, which may show a box, comes after.
  bool RunBusy(const std::function<void()>& work);
  // A file tool inside the progress bracket, its summary shown at the end.
  using Tool = std::function<String(const BatchFiles& files, const std::function<void()>& next)>;
  void RunTool(const Tool& tool);
  static TinyPrefs* Prefs();

  BatchFiles files_;
  FilesModel* model_ = nullptr;
  int busy_ = 0;
  int64_t lastPaint_ = 0;
};
