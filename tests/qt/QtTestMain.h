#pragma once
// main() for a Qt test: the application object exists for the whole run (as in the program), with its
// preferences folder in a fresh temporary folder, and no box ever waits for a click.

#include "app/App.h"
#include "helpers/FileTypes.h"
#include "helpers/ReporterQt.h"
#include "helpers/WindowList.h"
#include "platform/Reporter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <string>
#include <vector>

// What a box showed, as the recorder saw it.
struct ShownBox {
  QString text;
  QString title;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format;
};

// The program's reporter with every box recorded instead of shown, answered with `answer`, and the beeps
// counted; installed for its lifetime.
struct BoxRecorder : ReporterQt {
  std::vector<ShownBox> boxes;
  int beeps = 0;
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  ScopedReporter installed{*this};

  BoxRecorder() {
    SetPresenter([this](QMessageBox& box) {
      boxes.push_back({box.text(), box.windowTitle(), box.icon(), box.standardButtons(), box.textFormat()});
      return answer;
    });
  }
  void Beep() override { ++beeps; }
};

// Deletes every window, as between two cases; windows already closed go first.
inline void DeleteWindows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : WindowList::FrontToBack()) windows.emplace_back(w);
  for (const QPointer<QWidget>& w : windows) delete w.data();
}

// Opens the list of pm with `row` as its current row and presses key in it. False when the list did not open, or
// stayed open after the key.
inline bool KeyInOpenList(QComboBox* pm, int row, Qt::Key key) {
  pm->showPopup();
  if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000)) return false;
  QWidget* popup = QApplication::activePopupWidget();
  pm->view()->setCurrentIndex(pm->model()->index(row, 0));
  // As under X, the window stays the active one while its list has the keyboard (offscreen, the list would
  // take that over, and no window shortcut could ever fire).
  QApplication::setActiveWindow(pm->window());
  QTest::keyClick(popup->windowHandle(), key);
  return QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
}

#define TALLOWBY_QTEST_MAIN(TestClass)                                               \
  int main(int argc, char** argv) {                                                  \
    QTemporaryDir config;                                                            \
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);           \
    FileTypes::Init();                                                               \
    App app(argc, argv);                                                             \
    app.Reporter().SetPresenter([](QMessageBox&) { return QMessageBox::Cancel; });   \
    TestClass test;                                                                  \
    return QTest::qExec(&test, argc, argv);                                          \
  }
