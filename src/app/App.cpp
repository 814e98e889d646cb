#include "app/App.h"

#include "app/WinAbout.h"
#include "app/WinSplash.h"
#include "helpers/MenuBar1.h"
#include "helpers/MenuBar2.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/WinErrList.h"
#include "helpers/WindowList.h"
#include "quibbet/Quibbet.h"
#include "xml/TinyPrefs.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>

#include <charconv>

#ifndef TALLOWBY_VERSION
#define TALLOWBY_VERSION "0"
#endif
#ifndef TALLOWBY_NON_RELEASE_VERSION
#define TALLOWBY_NON_RELEASE_VERSION 0
#endif

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tallowby"));
  setApplicationVersion(QStringLiteral(TALLOWBY_VERSION));
  NonReleaseVersion = TALLOWBY_NON_RELEASE_VERSION;
  OpenURL = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  SetReporter(&reporter_);
  WindowList::Track();
  menuBar_ = MenuBar1::Shared();
#ifdef Q_OS_MACOS
  globalBar_ = menuBar_->NewBar(nullptr);  // a bar without a window is the application's own
#endif
  ApplicationAddMenuHandlers();
  // Qt closes no hidden window on quitting, so the close event hangs on the end of the event loop.
  connect(this, &QCoreApplication::aboutToQuit, this, &App::Event_Close);
}

App::~App() {
  // Windows go before the menus they show and before the application.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : WindowList::FrontToBack()) windows.emplace_back(w);
  for (const QPointer<QWidget>& w : windows) delete w.data();
  delete globalBar_;
  MenuBar2::Release();
  MenuBar1::Release();
  Prefs.reset();  // saves Tallowby.xml
  SetReporter(nullptr);
}

App* App::Instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

void App::ApplicationAddMenuHandlers() {
  AddMenuHandler("FileSupport", [this] { return _FileSupport_Action(); });
  AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
  AddMenuHandler("ToolsUpgrades", [this] { return _ToolsUpgrades_Action(); });
  AddMenuHandler("ToolsAboutTallowby", [this] { return _ToolsAboutTallowby_Action(); });
}

bool App::Event_Open() {
#ifdef Q_OS_MACOS
  // Its items live in the platform's application menu there; elsewhere the menu is their only way in.
  if (QAction* m = TallowbyMenu()) m->setVisible(false);
#endif
  const auto openPrefs = [this] {
    // A preferences file that had to be set aside is named in the feedback window at once.
    WinErrList::Shared()->StartList();
    Prefs = std::make_unique<TinyPrefs>(std::string_view("Tallowby.xml"));
    WinErrList::Shared()->EndList(String());
    ReadAddressSettings();
  };
  // After an exception the user chose to survive, the steps after it still run: without its preferences
  // store the program keeps its defaults for the run and leaves the file as it is.
  const bool carryOn = StartupStep(openPrefs) && StartupStep([this] { OldReadPrefs(); }) &&
                       StartupStep([] { WinSplash::Shared(); });
  if (!carryOn) return false;
  // The home window is the way into every action and the way out: a program without it cannot go on. One
  // that failed half-way is not shown.
  for (QWidget* w : WindowList::FrontToBack()) {
    if (qobject_cast<WinSplash*>(w) != nullptr && w->isVisible()) return true;
  }
  WenlosHandyStuff::BeepBox(Quibbet("Tallowby can't open its home window, so it quits."));
  return false;
}

bool App::StartupStep(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    return CarryOnAfter(std::current_exception());
  }
}

void App::Event_Close() { SavePrefs(); }

void App::ReadAddressSettings() {
  const Quibbet site = Prefs->ValueData("ProductSite");
  if (!IsEmpty(site)) {
    ProductSite = QString::fromUtf8(site.Str());
    if (!ProductSite.endsWith(QLatin1Char('/'))) ProductSite += QLatin1Char('/');
  }
  const Quibbet mail = Prefs->ValueData("SupportMailAddress");
  if (!IsEmpty(mail)) SupportMailAddress = QString::fromUtf8(mail.Str());
}

void App::Event_EnableMenuItems() {
  for (QAction* item : {FileSupport(), ToolsAboutTallowby(), ToolsUpgrades()}) {
    if (item != nullptr) item->setEnabled(true);
  }
  if (QAction* close = FileClose()) close->setEnabled(VisWindow() != nullptr);
}

bool App::_FileSupport_Action() {
  OpenURL(SupportMailURL());
  return true;
}

bool App::_FileClose_Action() {
  if (QWidget* w = VisWindow()) w->close();
  return true;
}

bool App::_ToolsUpgrades_Action() {
  if (QAction* item = ToolsUpgrades()) item->setChecked(!item->isChecked());
  return true;
}

bool App::_ToolsAboutTallowby_Action() {
  WinAbout* about = WinAbout::Shared();
  about->show();
  about->raise();
  return true;
}

QString App::ProductName() const { return QStringLiteral("Tallowby"); }

QString App::ProductWebDirectory() const {
  QString dir = ProductName();
  dir.remove(QLatin1Char(' '));
  return dir.toLower();
}

QUrl App::DownloadAddress() const {
  return QUrl(ProductSite + ProductWebDirectory() + QStringLiteral("/index.html?"));
}

QUrl App::SupportMailURL() const { return QUrl(QStringLiteral("mailto:") + SupportMailAddress); }

void App::ProductDownload() { OpenURL(DownloadAddress()); }

double App::ProductVersion() const { return VersionNumber(applicationVersion()); }

QWidget* App::VisWindow() const {
  for (QWidget* w : WindowList::FrontToBack()) {
    if (w->isVisible()) return WindowList::HasCloseBox(w) ? w : nullptr;
  }
  return nullptr;
}

QAction* App::TallowbyMenu() const { return menuBar_->Item("TallowbyMenu"); }
QAction* App::FileSupport() const { return menuBar_->Item("FileSupport"); }
QAction* App::ToolsUpgrades() const { return menuBar_->Item("ToolsUpgrades"); }
QAction* App::ToolsAboutTallowby() const { return menuBar_->Item("ToolsAboutTallowby"); }
QAction* App::FileClose() const { return menuBar_->Item("FileClose"); }

double VersionNumber(const QString& version) {
  static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+(?:\\.\\d*)?|\\.\\d+)"));
  const QRegularExpressionMatch m = number.match(version);
  if (!m.hasMatch()) return 0;
  const QByteArray digits = m.captured(2).toLatin1();
  double value = 0;
  std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
  return m.captured(1) == QLatin1String("-") ? -value : value;
}
