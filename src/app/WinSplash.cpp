/*
 * Builds the program's home window: four picture buttons, each starting one way of working, and an
 * UpdateChecker. The checker's three callbacks read the application's Tools menu switch and read
 * and write its stored week. Opening the window hides the settings window and starts the check,
 * and a close that is not part of quitting becomes a quit of the whole program. The File List
 * action opens a list on the shared feedback window before its work and ends it after, takes the
 * list file from a replaceable dialog callback, and sends the resolved items to the shared batch
 * window. Each drop of local files goes to a new batch window.
 */
#include "app/WinSplash.h"

#include "app/App.h"
#include "app/core/FileList.h"
#include "app/UpdateChecker.h"
#include "batch/WinFiles.h"
#include "engine/BetterConverter.h"
#include "helpers/FileTypes.h"
#include "helpers/PictureButton.h"
#include "helpers/TallowbyStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/WinErrList.h"
#include "platform/OpenFolder.h"
#include "quibbet/Quibbet.h"
#include "settings/WinSettings.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace {

// QPointer turns null when the window is destroyed, so Shared then makes a fresh one.
QPointer<WinSplash> shared;

// Each picture is kept once it loaded; a missing one is looked for again at the next call.
QImage Picture(QImage& kept, const char* name) {
  // A failed load leaves kept null, so the next call tries the disk again; once loaded, the image
  // is returned without reading the file again.
  if (kept.isNull()) {
    const FolderItem f = SpecialFolder::ApplicationFolder().Child("resources").Child(name);
    kept.load(QString::fromStdString(f.Path()));
  }
  return kept;
}

QString TextFilter() {
  QString patterns;
  // Extensions is split on semicolons, and empty entries are skipped: ".txt;.text;" gives the
  // patterns "*.txt *.text".
  for (const QString& ext : QString::fromStdString(FileTypes::pTextPlain().Extensions).split(QLatin1Char(';'))) {
    if (ext.isEmpty()) continue;
    if (!patterns.isEmpty()) patterns += QLatin1Char(' ');
    patterns += QLatin1Char('*') + ext;
  }
  // The result is a QFileDialog filter: text files first, then every file.
  return QStringLiteral("Text files (%1);;All files (*)").arg(patterns);
}

}  // namespace

WinSplash* WinSplash::Shared() {
  if (shared.isNull()) shared = SpecialWindow::Make<WinSplash>();
  return shared;
}

// Each picture has its own function-local static image, shared by every window.
QImage WinSplash::PicDoc() {
  static QImage kept;
  return Picture(kept, "Doc.png");
}
QImage WinSplash::pic__document_open() {
  static QImage kept;
  return Picture(kept, "document_open.png");
}
QImage WinSplash::pic_FileList() {
  static QImage kept;
  return Picture(kept, "FileList.png");
}
QImage WinSplash::pic_user_desktop() {
  static QImage kept;
  return Picture(kept, "user_desktop.png");
}

void WinSplash::Layout() {
  InstallMenuBar1();
  setWindowTitle(QStringLiteral("Tallowby"));
  SetContentSize(291, 361);
  SetResizable(false);
  SetFrame(Frame::Document, true, true, false);
  // FileListButton treats an unset callback like a cancel; an empty path from the dialog, as on
  // cancel, becomes nullopt.
  ChooseListFile = [this]() -> std::optional<FolderItem> {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), TextFilter());
    if (path.isEmpty()) return std::nullopt;
    return FolderItem(path.toStdString());
  };
}

void WinSplash::CreateControls() { _CreateControls0(); }

PictureButton* WinSplash::NewButton(const QImage& picture, const QString& caption, const QString& tip, int left,
                                    int top) {
  auto* b = new PictureButton();
  b->SetBackdrop(picture);
  b->setToolTip(tip);
  // Every button is 132×150 and locked to the top left; at x 8 or 151 and y 8 or 168 the four form
  // a two-by-two grid.
  Place(b, left, top, 132, 150, LockLeft | LockTop);
  // The caption is set only when the button sends Open, not here.
  connect(b, &PictureButton::Open, this, [b, caption] { b->Text = caption; });
  return b;
}

void WinSplash::_CreateControls0() {
  // The callbacks are set here, before Event_Open calls Check; without CheckingIsEnabled, Check
  // returns at once. The checker is a child of this window, so it and these lambdas capturing this
  // are destroyed with it.
  UpdateChecker1 = new UpdateChecker(this);
  UpdateChecker1->CheckingIsEnabled = [this] { return UpdateChecker1_CheckingIsEnabled(); };
  UpdateChecker1->GetPrefCheckedWeek = [this] { return UpdateChecker1_GetPrefCheckedWeek(); };
  UpdateChecker1->SetPrefCheckedWeek = [this](int32_t week) { UpdateChecker1_SetPrefCheckedWeek(week); };

  PictureButton2 = NewButton(PicDoc(), QStringLiteral("One File"), QStringLiteral("Convert one file."), 8, 8);
  connect(PictureButton2, &PictureButton::Action, this, &WinSplash::PictureButton2_Action);
  PictureButton3 = NewButton(pic__document_open(), QStringLiteral("Multiple Files"),
                             QStringLiteral("Convert many text files, or use commands in the \"Tools\" menu, such "
                                            "as \"Verify Unicode\".\n\nWon't overwrite your original files."),
                             151, 8);
  connect(PictureButton3, &PictureButton::Action, this, &WinSplash::PictureButton3_Action);
  bbList = NewButton(pic_FileList(), QStringLiteral("File List"),
                     QStringLiteral("Need to work on a list of files stored in a text file? This button is for you!"),
                     151, 168);
  connect(bbList, &PictureButton::Action, this, &WinSplash::bbList_Action);
  PictureButton4 = NewButton(pic_user_desktop(), QStringLiteral("Clipboard"),
                             QStringLiteral("Convert text in the clipboard."), 8, 168);
  connect(PictureButton4, &PictureButton::Action, this, &WinSplash::PictureButton4_Action);
}

void WinSplash::Event_Open() {
  setAcceptDrops(true);
  WinSettings::Shared()->hide();
  // Check runs on every open, but its Checked flag lets it go ahead at most once per run.
  UpdateChecker1->Check();
}

bool WinSplash::Event_CancelClose(bool appQuitting) {
  // While the application is already quitting, the close goes through.
  if (appQuitting) return false;
  // Closing the home window quits: every window closes, hidden ones too, so each saves what it keeps.
  QTimer::singleShot(0, qApp, [] { SpecialWindow::QuitProgram(); });
  return true;
}

void WinSplash::PictureButton2_Action() {
  // A window of its own for this one job, closed whatever happened.
  QPointer<WinFiles> files = SpecialWindow::Make<WinFiles>();
  if (files->AddOneFile() && files) files->Convert();
  if (files) files->close();
}

void WinSplash::PictureButton3_Action() {
  // Unlike the One File button, this reuses the shared batch window and brings it to the front.
  WinFiles* files = WinFiles::Shared();
  files->show();
  files->raise();
}

void WinSplash::bbList_Action() { FileListButton(); }

void WinSplash::PictureButton4_Action() {
  // Without an application instance the button does nothing.
  if (App* app = App::Instance()) app->ConvertClip();
}

bool WinSplash::UpdateChecker1_CheckingIsEnabled() {
  App* app = App::Instance();
  // Reads the same Tools menu item that SavePrefs stores, so the check follows the menu's state at
  // the moment Check runs.
  QAction* item = app != nullptr ? app->ToolsUpgrades() : nullptr;
  return item != nullptr && item->isChecked();
}

int32_t WinSplash::UpdateChecker1_GetPrefCheckedWeek() {
  App* app = App::Instance();
  // The week lives only in App's CheckedWeek; SavePrefs takes it from there to the file.
  return app != nullptr ? app->CheckedWeek : 0;
}

void WinSplash::UpdateChecker1_SetPrefCheckedWeek(int32_t week) {
  if (App* app = App::Instance()) app->CheckedWeek = week;
}

void WinSplash::FileListButton() {
  // StartList comes first and EndList last, so the messages logged in between, from the read and
  // from the line checks, are grouped in one list.
  WinErrList::Shared()->StartList();
  const std::optional<FolderItem> f = ChooseListFile ? ChooseListFile() : std::nullopt;
  String s;
  // A list too large for memory, as read or as the windows take it in, is the list's failure like one that
  // cannot be read, and the Feedback list opened above is still ended.
  if (BetterConverter::RanOutOfMemory([&] { s = FileListButtonSub(f); })) {
    s = String::FromUTF8("Can't read file: " + WenlosHandyStuff::UnixPath(*f, 0) + std::string(EndOfLine) +
                         kNoMemoryToRead);
  }
  // An empty s means success or cancel; anything else goes to the feedback window.
  if (!s.IsEmpty()) TallowbyStuff::LogErrWin(s);
  WinErrList::Shared()->EndList(String());
}

String WinSplash::FileListButtonSub(const std::optional<FolderItem>& f) {
  // A cancel returns "", so nothing is logged.
  if (!f) return String();
  const std::optional<FolderItem> home = SpecialFolder::Home();
  const FileList::Result r = FileList::Read(*f, home);
  // A list that failed to read stops here, and no batch window is shown.
  if (!r.failure.empty()) return String::FromUTF8(r.failure);
  // A missing home folder only gives a warning: absolute lines still resolve.
  if (!home) TallowbyStuff::LogErrWin(String("Can't find home folder"));
  QPointer<WinFiles> files = WinFiles::Shared();
  files->show();
  // A message for each line that names nothing is logged before the found items are started.
  for (const std::string& m : r.messages) TallowbyStuff::LogErrWin(String::FromUTF8(m));
  // The pointer is tested again after the logging, so the items are handed over only while the
  // batch window still exists.
  if (files) files->StartGetMultiFiles(r.items);
  return String();
}

void WinSplash::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is accepted on entry; dropEvent decides what to do with it.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void WinSplash::dropEvent(QDropEvent* event) {
  // The drag's first item decides: a file or folder opens a fresh batch window, which takes them all.
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first URL is tested: a drag whose first item is remote is ignored entirely, while one
  // that starts with a local file passes all its items on.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  // Make creates a new batch window for each drop, unlike the shared one that the Multiple Files
  // button uses.
  SpecialWindow::Make<WinFiles>()->mDropObject(event->mimeData());
}
