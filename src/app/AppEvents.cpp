// Documents opened with the program, the clipboard action and exceptions that escape an event handler or a
// step of start-up.

#include "app/App.h"
#include "app/core/ClipConvert.h"

#include "batch/WinFiles.h"
#include "engine/BetterConverter.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/WindowList.h"
#include "helpers/WenlosHandyStuffQt.h"
#include "quibbet/Quibbet.h"
#include "settings/WinSettings.h"

#include <QFileOpenEvent>
#include <QPointer>
#include <QTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

bool BatchRunning() {
  for (QWidget* w : WindowList::FrontToBack()) {
    if (const auto* files = qobject_cast<WinFiles*>(w); files != nullptr && files->Busy()) return true;
  }
  return false;
}

}  // namespace

void App::OpenDocuments(const std::vector<FolderItem>& items) {
  documents_.insert(documents_.end(), items.begin(), items.end());
  if (!documentTimer_ && !documents_.empty()) {
    documentTimer_ = true;
    QTimer::singleShot(0, this, &App::OpenNextDocument);
  }
}

void App::OpenNextDocument() {
  documentTimer_ = false;
  if (documents_.empty()) return;
  // One at a time, and not inside another document's run, a modal dialog's loop or a batch run that lets
  // the window repaint: try again shortly.
  if (openingDocument_ || activeModalWidget() != nullptr || BatchRunning()) {
    documentTimer_ = true;
    QTimer::singleShot(100, this, &App::OpenNextDocument);
    return;
  }
  const FolderItem item = documents_.front();
  documents_.pop_front();
  openingDocument_ = true;
  Event_OpenDocument(item);
  openingDocument_ = false;
  if (!documents_.empty() && !documentTimer_) {
    documentTimer_ = true;
    QTimer::singleShot(0, this, &App::OpenNextDocument);
  }
}

void App::Event_OpenDocument(const FolderItem& item) {
  // A window of its own, never the shared one; it stays to show what it did.
  QPointer<WinFiles> files = SpecialWindow::Make<WinFiles>();
  files->StartGetFile(item, true);
  if (files) files->Convert();
}

bool App::event(QEvent* event) {
  if (event->type() == QEvent::FileOpen) {
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    if (!path.isEmpty()) OpenDocuments({FolderItem(path.toStdString())});
    return true;
  }
  return QApplication::event(event);
}

bool App::Event_UnhandledException(const std::string& typeName, const std::string& message) {
  std::string text = typeName + " found. Try to continue despite the error?";
  text += EndOfLine;
  text += EndOfLine;
  text += message;
  return WenlosHandyStuff::Ask(String::FromUTF8(text));
}

bool App::CarryOnAfter(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return Event_UnhandledException(TypeName(typeid(e)), e.what());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return Event_UnhandledException(type != nullptr ? TypeName(*type) : std::string("Exception"), "");
  }
}

bool App::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (!CarryOnAfter(std::current_exception())) exit(1);
  }
  return false;
}

void App::ConvertClip() {
  ClipConvert::Result r;
  // A clipboard text too large for memory, to read in or to hand back, is told as the conversion's own.
  const bool outOfMemory = BetterConverter::RanOutOfMemory([&] {
    r = ClipConvert::Run(WenlosHandyStuff::Clipboard(), [](BetterEncodingPtr enc, const String& text) {
      return WinSettings::Shared()->GetConverter(std::move(enc), text, false, String());
    });
    if (r.outcome == ClipConvert::Outcome::Converted) WenlosHandyStuff::ClipBoard(r.text);
  });
  if (outOfMemory) {
    WenlosHandyStuff::BeepBox(Quibbet(BetterConverter::kNoMemory));
    return;
  }
  switch (r.outcome) {
    case ClipConvert::Outcome::Empty:
      WenlosHandyStuff::BeepBox(Quibbet("The clipboard is empty!"));
      break;
    case ClipConvert::Outcome::Failed:
      WenlosHandyStuff::BeepBox(QuibbetFromString(r.message));
      break;
    case ClipConvert::Outcome::Converted:  // on the clipboard already: Run made sure it can take it
    case ClipConvert::Outcome::Cancelled:
      break;
  }
}
