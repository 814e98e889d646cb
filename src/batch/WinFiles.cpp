/*
 * Builds the batch window's controls over a BatchFiles list, adds files to it from dialogs, drops
 * and other windows, and runs conversions and file tools over it. Each bracketed operation goes
 * through RunBusy, which raises busy_, swallows user input through an InputBlocker and catches
 * exceptions. StartProgress and EndProgress bracket the work and swap the progress bar in for the
 * hint label and the checkbox. During a run, the list's OnNinthFile hook and NextProgress call
 * KeepPainted, which at most once per PaintInterval shows appended rows and lets the event loop
 * paint. The model must be told of every change to the list: RowsAppended after additions, Reload
 * after removals.
 */
#include "batch/WinFiles.h"

#include "app/App.h"
#include "batch/FilesList.h"
#include "helpers/DialogStuffQt.h"
#include "helpers/MenuBar1.h"
#include "helpers/MenuBar2.h"
#include "helpers/TallowbyStuff.h"
#include "helpers/WenlosHandyStuffQt.h"
#include "helpers/WinErrList.h"
#include "helpers/XButton.h"
#include "platform/Reporter.h"
#include "xml/TinyPrefs.h"

#include <QApplication>
#include <QWindow>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QUrl>

#include <exception>
#include <new>

namespace {

// An empty path, as a cancelled dialog returns, gives nullopt. Any other path is turned into the
// file system's local 8-bit bytes for FolderItem.
std::optional<FolderItem> ItemOfPath(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return FolderItem(QFile::encodeName(path).toStdString());
}

// While a batch operation runs the event loop turns only to repaint: clicks, keys and drops are
// dropped rather than queued, so nothing the user did during the run happens after it.
class InputBlocker : public QObject {
 public:
  InputBlocker() { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A box that the run itself shows (its summary, a message) still takes its own clicks and keys, or it
    // could never be closed.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      const auto* w = qobject_cast<QWidget*>(watched);
      if (w != nullptr && w->window() == modal) return false;
      // Input reaches the box's platform window before its widgets.
      if (watched == modal->windowHandle()) return false;
    }
    // Only input events are swallowed; paint, timer, resize and all other events pass, so the
    // window keeps repainting during a run.
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }
};

// The timer starts on the first call, and its values are used only as differences against
// lastPaint_.
int64_t NowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

}  // namespace

WinFiles::WinFiles() {
  // The list calls this during its work. The bar repaints at once, while the rest repaints only
  // inside a run and only when KeepPainted's interval allows.
  files_.OnNinthFile = [this] {
    if (ProgressBar1 != nullptr) ProgressBar1->repaint();
    KeepPainted();
  };
  GetOpenFolderItem = [this] { return ItemOfPath(DialogStuff::GetOpenFileOrFolder(this)); };
  SelectFolder = [this] { return ItemOfPath(QFileDialog::getExistingDirectory(this)); };
}

WinFiles::~WinFiles() {
  // The model reads files_, which goes before the base class deletes the list.
  if (ListBox1 != nullptr) ListBox1->setModel(nullptr);
  // The model is parented to the list, which would delete it later. Deleting it now, after
  // detaching it, also removes it from the list's children, so it is not deleted twice.
  delete model_;
}

WinFiles* WinFiles::Shared() {
  // QPointer turns null once the window is deleted on close, so the next call makes a fresh
  // window.
  static QPointer<WinFiles> shared;
  if (shared.isNull()) shared = Make<WinFiles>();
  return shared.data();
}

TinyPrefs* WinFiles::Prefs() {
  App* app = App::Instance();
  // Without an App there is no store: readers then fall back to defaults and writers skip.
  return app != nullptr ? app->Prefs.get() : nullptr;
}

// ---- Building the window ----

void WinFiles::Layout() {
  InstallMenuBar1();
  setWindowTitle("Convert / Verify Text Files");
  SetContentSize(433, 382);
  SetContentLimits(433, 200, 32000, 32000);
  SetFrame(Frame::Document, true, true, true);
  SetResizable(true);
  SetVisibleOnOpen(true);
}

void WinFiles::CreateControls() { _CreateControls0(); }

void WinFiles::_CreateControls0() {
  ListBox1 = new FilesList();
  ListBox1->setObjectName("ListBox1");
  // The model reads files_ directly but reports zero rows until RowsAppended or Reload is called.
  model_ = new FilesModel(files_, ListBox1);
  ListBox1->setModel(model_);
  ListBox1->setFont(DesignFont(10));
  Place(ListBox1, 5, 84, 423, 276, LockAll);
  ListBox1->KeyDown = [this](const QString& key) { return ListBox1_KeyDown(key); };

  pbConvertAll = new XButton("Convert");
  pbConvertAll->setObjectName("pbConvertAll");
  pbConvertAll->setFont(DesignFont(12));
  pbConvertAll->setDefault(true);
  pbConvertAll->setEnabled(false);
  Place(pbConvertAll, 353, 6, 75, 20, LockRight);
  connect(pbConvertAll, &QPushButton::clicked, this, [this] { pbConvertAll_Action(); });

  StaticText1 = new QLabel("(You can drag files / folders here to add them to the list!)");
  StaticText1->setObjectName("StaticText1");
  StaticText1->setTextFormat(Qt::PlainText);
  StaticText1->setFont(DesignFont(10));
  StaticText1->setAlignment(Qt::AlignRight | Qt::AlignTop);
  StaticText1->setWordWrap(true);
  Place(StaticText1, 118, 365, 295, 16, LockLeft | LockRight | LockBottom);

  pbAdd = new XButton("Add File");
  pbAdd->setObjectName("pbAdd");
  pbAdd->setFont(DesignFont(12));
  Place(pbAdd, 5, 6, 70, 20, LockNone);
  connect(pbAdd, &QPushButton::clicked, this, [this] { pbAdd_Action(); });

  pbFolder = new XButton("Add Folder");
  pbFolder->setObjectName("pbFolder");
  pbFolder->setFont(DesignFont(12));
  Place(pbFolder, 82, 6, 90, 20, LockNone);
  connect(pbFolder, &QPushButton::clicked, this, [this] { pbFolder_Action(); });

  ProgressBar1 = new QProgressBar();
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setVisible(false);
  Place(ProgressBar1, 5, 365, 408, 12, LockLeft | LockBottom);

  pmMoveType = new QComboBox();
  pmMoveType->setObjectName("pmMoveType");
  pmMoveType->setFont(DesignFont(12));
  pmMoveType->addItem("Move Originals");
  pmMoveType->addItem("Put Converted Files In A Folder Next To Originals");
  pmMoveType->setCurrentIndex(0);
  Place(pmMoveType, 5, 34, 298, 19, LockLeft | LockRight);
  OnControlOpen(pmMoveType, [this] { pmMoveType_Open(); });
  connect(pmMoveType, &QComboBox::currentIndexChanged, this, [this] { pmMoveType_Change(); });

  efTypes = new QLineEdit();
  efTypes->setObjectName("efTypes");
  efTypes->setFont(DesignFont(12));
  Place(efTypes, 59, 58, 369, 22, LockLeft | LockRight);
  OnControlOpen(efTypes, [this] { efTypes_Open(); });
  connect(efTypes, &QLineEdit::textChanged, this, [this] { efTypes_TextChange(); });

  StaticText2 = new QLabel("File Types:");
  StaticText2->setObjectName("StaticText2");
  StaticText2->setTextFormat(Qt::PlainText);
  StaticText2->setFont(DesignFont(10));
  StaticText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(StaticText2, 1, 59, 54, 21, LockNone);

  ckAllSubFolders = new QCheckBox("Add Subfolders");
  ckAllSubFolders->setObjectName("ckAllSubFolders");
  ckAllSubFolders->setFont(DesignFont(10));
  ckAllSubFolders->setChecked(false);
  Place(ckAllSubFolders, 3, 363, 110, 16, LockLeft | LockRight | LockBottom);
  OnControlOpen(ckAllSubFolders, [this] { ckAllSubFolders_Open(); });
  connect(ckAllSubFolders, &QCheckBox::toggled, this, [this] { ckAllSubFolders_Action(); });

  pbAction = new XButton("Action...");
  pbAction->setObjectName("pbAction");
  pbAction->setFont(DesignFont(12));
  pbAction->setEnabled(false);
  Place(pbAction, 186, 6, 90, 20, LockNone);
  // The Tools menu pops up on press rather than on click, and the button is then set back to its
  // released look.
  connect(pbAction, &QPushButton::pressed, this, [this] {
    pbAction_MouseDown(0, 0);
    pbAction->setDown(false);
  });

  // Tab order is the order of creation; the bar and the labels take no focus.
  QWidget::setTabOrder(ListBox1, pbConvertAll);
  QWidget::setTabOrder(pbConvertAll, pbAdd);
  QWidget::setTabOrder(pbAdd, pbFolder);
  QWidget::setTabOrder(pbFolder, pmMoveType);
  QWidget::setTabOrder(pmMoveType, efTypes);
  QWidget::setTabOrder(efTypes, ckAllSubFolders);
  QWidget::setTabOrder(ckAllSubFolders, pbAction);
}

void WinFiles::Event_Open() {
  files_.Clear();
  setAcceptDrops(true);
  AddMenuHandlers();
  EnabledTry();
}

void WinFiles::AddMenuHandlers() {
  AddMenuHandler("EditClear", [this] { return _EditClear_Action(); });
  AddMenuHandler("EditSelectAll", [this] { return _EditSelectAll_Action(); });
  AddMenuHandler("ToolsRepairUTF8", [this] { return _ToolsRepairUTF8_Action(); });
  AddMenuHandler("ToolsVerifyUnicode", [this] { return _ToolsVerifyUnicode_Action(); });
  AddMenuHandler("ToolsVerifyUnicodeXML", [this] { return _ToolsVerifyUnicodeXML_Action(); });
  AddMenuHandler("ToolsDetectUni", [this] { return _ToolsDetectUni_Action(); });
  AddMenuHandler("ToolsGuessXMLEncoding", [this] { return _ToolsGuessXMLEncoding_Action(); });
  AddMenuHandler("ToolsRemoveOriginals", [this] { return _ToolsRemoveOriginals_Action(); });
}

void WinFiles::Event_EnableMenuItems() {
  if (QAction* clear = MenuBar1::Shared()->Item("EditClear")) clear->setEnabled(ListIndex() >= 0);
}

bool WinFiles::Event_CancelClose(bool) { return Busy(); }

// ---- Options ----

void WinFiles::pmMoveType_Open() {
  const TinyPrefs* prefs = Prefs();
  // With two rows, a stored 1 selects the next-to-originals row (MoveOriginals false), while a
  // stored -1 or 2 selects row 0.
  const int32_t stored = prefs != nullptr ? prefs->ValueInt(kKeyMove) : 0;
  // A value that names no row means "Move Originals", as an absent one does; it stays stored until
  // the user chooses.
  pmMoveType->setCurrentIndex(stored >= 0 && stored < pmMoveType->count() ? stored : 0);
  // Set here as well because setCurrentIndex raises the change handler only when the index
  // actually changes, for example 0 to 0 does not.
  files_.MoveOriginals = pmMoveType->currentIndex() == 0;
}

void WinFiles::pmMoveType_Change() {
  files_.MoveOriginals = pmMoveType->currentIndex() == 0;
  if (TinyPrefs* prefs = Prefs()) prefs->ValueInt(kKeyMove, pmMoveType->currentIndex());
}

void WinFiles::efTypes_Open() {
  const TinyPrefs* prefs = Prefs();
  // Without a store the field starts empty, which TextChange turns into the default types.
  efTypes->setText(prefs != nullptr ? ToQString(prefs->ValueData(kKeyTypes).View()) : QString());
  efTypes_TextChange();
  // The cursor goes to the start so that a long list of types shows its beginning.
  efTypes->setCursorPosition(0);
}

void WinFiles::efTypes_TextChange() {
  if (efTypes->text().isEmpty()) {
    // Setting the text raises this handler again, which then does the rest.
    efTypes->setText(QString::fromUtf8(BatchFiles::kDefaultTypes));
    return;
  }
  CollectTypes();
  // Each edit rebuilds the list's type filter and stores the field's text at once.
  if (TinyPrefs* prefs = Prefs()) prefs->ValueData(kKeyTypes, Quibbet(efTypes->text().toStdString()));
}

void WinFiles::CollectTypes() { files_.CollectTypes(ToString(efTypes->text())); }

void WinFiles::ckAllSubFolders_Open() {
  const TinyPrefs* prefs = Prefs();
  ckAllSubFolders->setChecked(prefs != nullptr && prefs->ValueBool(kKeySubfolders));
}

void WinFiles::ckAllSubFolders_Action() {
  if (TinyPrefs* prefs = Prefs()) prefs->ValueBool(kKeySubfolders, ckAllSubFolders->isChecked());
}

// ---- Adding files ----

bool WinFiles::AddOneFile() {
  std::optional<FolderItem> f = GetOpenFolderItem ? GetOpenFolderItem() : std::nullopt;
  if (!f) return false;
  StartGetFile(f, !f->Directory());
  return true;
}

void WinFiles::StartGetFile(const std::optional<FolderItem>& f, bool isExplicit) {
  // EndProgress runs only when RunBusy actually ran the work. While another run is going on, only
  // the buttons are updated.
  if (RunBusy([&] {
        // A count of 0 gives the busy-only bar, since the number of files a folder walk yields is
        // not known before it.
        StartProgress(0);
        GotNewFile(f, 0, isExplicit, ckAllSubFolders->isChecked());
      }))
    EndProgress(String(""));
  EnabledTry();
}

void WinFiles::StartGetMultiFiles(const std::optional<std::vector<FolderItem>>& files) {
  if (RunBusy([&] {
        StartProgress(0);
        if (files) {
          for (const FolderItem& f : *files) GotNewFile(f, 0, true, false);
        }
      }))
    EndProgress(String(""));
  EnabledTry();
}

void WinFiles::mDropObject(const QMimeData* obj) {
  const bool sub = ckAllSubFolders->isChecked();
  std::vector<FolderItem> items;
  if (obj != nullptr) {
    for (const QUrl& url : obj->urls()) {
      if (!url.isLocalFile()) break;
      items.push_back(*ItemOfPath(url.toLocalFile()));
    }
  }
  // For example, one dropped file passes isExplicit true, while two dropped files each pass false.
  const bool isExplicit = items.size() == 1;
  // Unlike the Add buttons, a drop adds its items outside RunBusy, so there is no progress bar, no
  // input blocking and no exception catch, and KeepPainted does nothing because busy_ is zero.
  for (const FolderItem& f : items) GotNewFile(f, 0, isExplicit, sub);
  EnabledTry();
}

void WinFiles::GotNewFile(const std::optional<FolderItem>& f, int32_t depth, bool isExplicit, bool sub) {
  files_.GotNewFile(f, depth, isExplicit, sub);
  RowsAdded();
}

void WinFiles::RowsAdded() {
  // Called after each addition, from KeepPainted during runs and when each run ends, so rows from
  // a long folder walk appear in steps.
  if (model_ != nullptr) model_->RowsAppended();
}

void WinFiles::pbAdd_Action() {
  AddOneFile();
  EnabledTry();
}

void WinFiles::pbFolder_Action() {
  StartGetFile(SelectFolder ? SelectFolder() : std::nullopt, false);
  EnabledTry();
}

void WinFiles::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  // Files and folders only: dropped text or pictures are not taken.
  if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) event->acceptProposedAction();
}

void WinFiles::dropEvent(QDropEvent* event) {
  mDropObject(event->mimeData());
  event->acceptProposedAction();
}

// ---- The list ----

bool WinFiles::ListBox1_KeyDown(const QString& key) {
  if (key == QString(QChar(8)) || key == QString(QChar(127))) {
    DeleteSelected();
    return true;
  }
  return false;
}

void WinFiles::DeleteSelected() {
  std::vector<int64_t> rows = ListBox1->SelectedRows();
  if (!rows.empty()) {
    // The rows arrive sorted and distinct. The model is then reset, because rows vanished from the
    // middle and RowsAppended only handles growth.
    files_.RemoveRows(std::move(rows));
    model_->Reload();
  }
  EnabledTry();
}

int64_t WinFiles::ListIndex() const {
  if (ListBox1 == nullptr) return -1;
  std::vector<int64_t> rows = ListBox1->SelectedRows();
  return rows.empty() ? -1 : rows.front();
}

bool WinFiles::WeHaveFiles() const { return files_.Count() > 0; }

void WinFiles::EnabledTry() {
  const bool have = WeHaveFiles();
  pbConvertAll->setEnabled(have);
  pbAction->setEnabled(have);
}

bool WinFiles::_EditClear_Action() {
  DeleteSelected();
  return false;
}

bool WinFiles::_EditSelectAll_Action() {
  ListBox1->selectAll();
  return false;
}

// ---- Progress ----

void WinFiles::StartProgress(int32_t count) {
  SetProgressVis(true);
  // A maximum of 0 shows a bar that only says "busy".
  ProgressBar1->setRange(0, count);
  ProgressBar1->setValue(0);
  // Repaint, not update, paints now, because the event loop does not run before the work starts.
  ProgressBar1->repaint();
  // The feedback window's error list is started here, and EndProgress ends it with the run's
  // summary.
  WinErrList::Shared()->StartList();
}

void WinFiles::NextProgress() {
  const int value = ProgressBar1->value() + 1;
  ProgressBar1->setValue(value);
  // The bar itself repaints on values 1, 4, 7 and so on, while KeepPainted repaints the window at
  // most once per interval.
  if (value % 3 == 1) ProgressBar1->repaint();
  KeepPainted();
}

void WinFiles::EndProgress(const String& summary) {
  SetProgressVis(false);
  WinErrList::Shared()->EndList(summary);
}

void WinFiles::SetProgressVis(bool visible) {
  ProgressBar1->setVisible(visible);
  // The bar shares the bottom strip with the hint label and the checkbox, so they hide while it
  // shows. Each widget is repainted at once because the event loop is not running during the work.
  StaticText1->setVisible(!visible);
  ckAllSubFolders->setVisible(!visible);
  if (visible) {
    ProgressBar1->repaint();
  } else {
    StaticText1->repaint();
    ckAllSubFolders->repaint();
  }
}

void WinFiles::KeepPainted(bool now) {
  // Outside a run this returns at once, so the list's hook costs nothing then.
  if (busy_ == 0) return;
  const int64_t t = NowMs();
  // Example: with PaintInterval 100 and lastPaint_ 1000, a call at 1050 returns and a call at 1100
  // paints; now set to true skips the wait.
  if (!now && t - lastPaint_ < PaintInterval) return;
  lastPaint_ = t;
  RowsAdded();
  // Pending events are processed for at most 20 ms. The InputBlocker swallows user input among
  // them, so only painting and other non-input events run.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool WinFiles::RunBusy(const std::function<void()>& work) {
  // A run never starts inside another (a timer firing while the window repaints, say).
  if (busy_ > 0) {
    // A nested run beeps and reports false, so the caller skips its EndProgress.
    CurrentReporter().Beep();
    return false;
  }
  // The guard holds busy_ and the input filter for exactly the work's duration, even during
  // unwinding, and its end shows any rows added.
  struct Guard {
    WinFiles* w;
    InputBlocker blocker;
    explicit Guard(WinFiles* window) : w(window) { ++w->busy_; }
    ~Guard() {
      --w->busy_;
      w->RowsAdded();
    }
  } guard(this);
  // Setting lastPaint_ now makes the first repaint wait a full interval after the start.
  lastPaint_ = NowMs();
  // A fault inside the run is told in its Feedback list and the caller still ends the bracket it opened:
  // the window is never left with its progress strip up and its controls hidden.
  try {
    work();
  } catch (const std::bad_alloc&) {
    TallowbyStuff::LogErrWin(String::FromUTF8("There is not enough memory to go on with this."));
  } catch (const std::exception& e) {
    TallowbyStuff::LogErrWin(String::FromUTF8(std::string("An internal error occurred! ") + e.what()));
  }
  return true;
}

// ---- Tools ----

bool WinFiles::pbAction_MouseDown(int, int) {
  if (WeHaveFiles()) {
    MenuBar2* bar = MenuBar2::Shared();
    // The Tools menu is looked up by caption on the second menu bar and popped up at the button's
    // top-left corner.
    if (QMenu* tools = bar->MenuByCaption("Tools")) bar->PopUp(tools, this, pbAction->mapToGlobal(QPoint(0, 0)));
  } else {
    CurrentReporter().Beep();
  }
  return false;
}

void WinFiles::RunTool(const Tool& tool) {
  String summary;
  if (RunBusy([&] {
        // The maximum is the file count, so a tool that calls next once per file fills the bar
        // exactly.
        StartProgress(static_cast<int32_t>(files_.Count()));
        // summary is captured by reference and read after RunBusy returns. If the tool threw,
        // summary stays empty.
        summary = tool(files_, [this] { NextProgress(); });
      }))
    EndProgress(summary);
}

void WinFiles::mRepair() {
  // Each tool adapts one BatchFiles method to the Tool signature; for the methods that take it,
  // xml picks the XML variant.
  RunTool([](const BatchFiles& files, const auto& next) { return files.Repair(next); });
}

void WinFiles::mUniVerify(bool xml) {
  RunTool([xml](const BatchFiles& files, const auto& next) { return files.UniVerify(xml, next); });
}

void WinFiles::mGuessUnicode(bool xml) {
  RunTool([xml](const BatchFiles& files, const auto& next) { return files.GuessUnicode(xml, next); });
}

void WinFiles::mRemoveOriginals() {
  RunTool([](const BatchFiles& files, const auto& next) { return files.RemoveOriginals(next); });
}

bool WinFiles::_ToolsRepairUTF8_Action() {
  mRepair();
  return false;
}

bool WinFiles::_ToolsVerifyUnicode_Action() {
  mUniVerify(false);
  return false;
}

bool WinFiles::_ToolsVerifyUnicodeXML_Action() {
  mUniVerify(true);
  return false;
}

bool WinFiles::_ToolsDetectUni_Action() {
  mGuessUnicode(false);
  return false;
}

bool WinFiles::_ToolsGuessXMLEncoding_Action() {
  mGuessUnicode(true);
  return false;
}

bool WinFiles::_ToolsRemoveOriginals_Action() {
  mRemoveOriginals();
  return false;
}
