#pragma once
// The home window: four picture buttons for the four ways of working (one file, many files, a list of files,
// the clipboard); files dropped on it open in a fresh batch window. Opening it readies the settings window
// and starts the weekly version check; closing it quits the program.

#include "helpers/SpecialWindow.h"
#include "platform/FolderItem.h"
#include "platform/String.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>

class PictureButton;
class UpdateChecker;

class WinSplash : public SpecialWindow {
  Q_OBJECT

 public:
  // The home window, created when there is none.
  static WinSplash* Shared();

  UpdateChecker* UpdateChecker1 = nullptr;
  PictureButton* PictureButton2 = nullptr;
  PictureButton* PictureButton3 = nullptr;
  PictureButton* bbList = nullptr;
  PictureButton* PictureButton4 = nullptr;

  void PictureButton2_Action();
  void PictureButton3_Action();
  void bbList_Action();
  void PictureButton4_Action();

  bool UpdateChecker1_CheckingIsEnabled();
  int32_t UpdateChecker1_GetPrefCheckedWeek();
  void UpdateChecker1_SetPrefCheckedWeek(int32_t week);

  // The File List action, and its work on the chosen list file: the files it names go to the shared batch
  // window; answers a message for the feedback window, or "".
  void FileListButton();
  String FileListButtonSub(const std::optional<FolderItem>& f);
  // The open dialog of the File List action; nullopt when the user cancels.
  std::function<std::optional<FolderItem>()> ChooseListFile;

  // The four pictures, from "resources" beside the program; a null image when the file is missing.
  static QImage PicDoc();
  static QImage pic__document_open();
  static QImage pic_FileList();
  static QImage pic_user_desktop();

 protected:
  void Layout() override;
  void CreateControls() override;
  void Event_Open() override;
  bool Event_CancelClose(bool appQuitting) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void _CreateControls0();
  PictureButton* NewButton(const QImage& picture, const QString& caption, const QString& tip, int left, int top);
};
