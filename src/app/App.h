#pragma once
// The single application object: the menu bar of the application, the preferences store, the week of the
// last version check, the product's values and the application-level menu commands.

#include "helpers/MenuHandlers.h"
#include "helpers/ReporterQt.h"

#include <QApplication>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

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

  // Start-up once the object exists: opens the preferences store.
  void Event_Open();
  void Event_EnableMenuItems() override;

  bool _FileSupport_Action();
  bool _FileClose_Action();
  bool _ToolsUpgrades_Action();
  bool _ToolsAboutTallowby_Action();

  QString ProductName() const;
  QString ProductWebDirectory() const;
  void ProductDownload();
  double ProductVersion() const;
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
  QString ProductSite = QStringLiteral("https://www.example.invalid/");
  QString SupportMailAddress = QStringLiteral("support@example.invalid");
  // The platform's URL opener (the web browser, the mail client).
  std::function<bool(const QUrl&)> OpenURL;

 private:
  void ApplicationAddMenuHandlers();

  MenuBar1* menuBar_ = nullptr;
  QMenuBar* globalBar_ = nullptr;
  ReporterQt reporter_;
};

// A version text read as a number the way the version check compares it: the leading decimal number
// ("1.2.3" reads as 1.2), 0 when there is none. Independent of the locale.
double VersionNumber(const QString& version);
