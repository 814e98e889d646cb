#pragma once
// The single application object: the menu bar of the application, the preferences store, the week of the
// last version check, the product's values and the application-level menu commands.

#include "helpers/MenuHandlers.h"
#include "helpers/ReporterQt.h"
#include "platform/FolderItem.h"

#include <QApplication>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MenuBar1;
class QAction;
class QMenuBar;
class TinyPrefs;

class App : public QApplication, public MenuHandlers {
  Q_OBJECT

 public:
  App(int& argc, char** argv);
  ~App() override;

  // The application object (nullptr before it exists).
  static App* Instance();

  // Start-up once the object exists: opens both preference files and shows the home window. An exception
  // in a step goes to Event_UnhandledException as one in the event loop does. False when the program must
  // end before its event loop: the user chose so, or the home window did not open.
  bool Event_Open();
  // The program is quitting (the event loop has ended): writes the plain-text preferences.
  void Event_Close();
  void Event_EnableMenuItems() override;
  // A file or folder opened with the program: a fresh batch window lists it and converts at once.
  void Event_OpenDocument(const FolderItem& item);
  // Documents wait here and are opened one after another, never while a modal dialog is up.
  void OpenDocuments(const std::vector<FolderItem>& items);
  // An exception escaped an event handler: asks whether to carry on; true for OK.
  bool Event_UnhandledException(const std::string& typeName, const std::string& message);
  // Event_UnhandledException for a caught exception, named by its type; true when the user chose to carry on.
  bool CarryOnAfter(std::exception_ptr error);
  bool notify(QObject* receiver, QEvent* event) override;

  bool _FileSupport_Action();
  bool _FileClose_Action();
  bool _ToolsUpgrades_Action();
  bool _ToolsAboutTallowby_Action();

  // Converts the clipboard's text with the conversion the user picks in the settings window.
  void ConvertClip();

  // The plain-text preferences file "Wobbin.prf" and its reading and writing; SavePrefs reports a failure
  // and answers false.
  FolderItem PrefFile() const;
  bool SavePrefs();
  void OldReadPrefs();

  QString ProductName() const;
  QString ProductWebDirectory() const;
  void ProductDownload();
  double ProductVersion() const;
  QString ShortVersion() const { return applicationVersion(); }
  // The front visible window when it has a close box, else nullptr.
  QWidget* VisWindow() const;

  // The items of the application's menu bar, looked up by name at every call; nullptr when missing.
  QAction* TallowbyMenu() const;
  QAction* FileSupport() const;
  QAction* ToolsUpgrades() const;
  QAction* ToolsAboutTallowby() const;
  QAction* FileClose() const;
  MenuBar1* MenuBar() const { return menuBar_; }

  ReporterQt& Reporter() { return reporter_; }

  // The download page and the support address; the defaults are placeholders under a reserved domain.
  QUrl DownloadAddress() const;
  QUrl SupportMailURL() const;

  std::unique_ptr<TinyPrefs> Prefs;
  int32_t CheckedWeek = 0;
  // The build's development number, shown in the about window.
  int32_t NonReleaseVersion = 0;
  QString ProductSite = QStringLiteral("https://www.example.invalid/");
  QString SupportMailAddress = QStringLiteral("support@example.invalid");
  // The platform's URL opener (the web browser, the mail client).
  std::function<bool(const QUrl&)> OpenURL;

 protected:
  bool event(QEvent* event) override;

 private:
  void ApplicationAddMenuHandlers();
  // Runs one step of start-up; an exception goes to CarryOnAfter, whose answer this returns.
  bool StartupStep(const std::function<void()>& step);
  // The addresses, when the preferences store holds its own.
  void ReadAddressSettings();
  void OpenNextDocument();

  std::deque<FolderItem> documents_;
  bool openingDocument_ = false;
  bool documentTimer_ = false;

  MenuBar1* menuBar_ = nullptr;
  QMenuBar* globalBar_ = nullptr;
  ReporterQt reporter_;
};

// A version text read as a number the way the version check compares it: the leading decimal number
// ("1.2.3" reads as 1.2), 0 when there is none. Independent of the locale.
double VersionNumber(const QString& version);
