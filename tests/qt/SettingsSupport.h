#pragma once
// Shared by the tests of the settings window: a fresh window over a fresh registry (with its own
// application folder and history file), and the modal run answered from a timer.

#include "QtTestMain.h"

#include "../platform/support/TempFolder.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/XButton.h"
#include "platform/FolderItem.h"
#include "settings/WinSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace settings_test {

// Deletes the shared window and empties the registry, so the next WinSettings::Shared() starts as at
// launch: custom encodings from appFolder/Encodings and the history from the preferences folder.
inline WinSettings* FreshWindow(const TempFolder& appFolder) {
  DeleteWindows();
  BetterEncodingStuff::Release();
  SpecialFolder::OverrideApplicationFolder(appFolder.Path());
  return WinSettings::Shared();
}

inline std::string HistoryPath() { return SpecialFolder::Preferences().Child("Tallowby.his").Path(); }

inline void WriteHistory(const std::string& bytes) {
  std::ofstream(HistoryPath(), std::ios::binary | std::ios::trunc) << bytes;
}

inline void RemoveHistory() { std::remove(HistoryPath().c_str()); }

// Runs GetConverter; while the window runs modally, `act` sees it and says which button to click then
// (None when it ended the run itself). `seen` tells whether the window was visible and modal.
enum class Click { OK, Cancel, None };
struct Answer {
  std::shared_ptr<BetterConverter> result;
  bool seen = false;
};
inline Answer Ask(BetterEncodingPtr enc, const String& preview, bool partial, const String& fileName,
                  const std::function<Click(WinSettings*)>& act = [](WinSettings*) { return Click::OK; }) {
  Answer answer;
  QTimer::singleShot(0, [&answer, act] {
    WinSettings* w = WinSettings::Shared();
    answer.seen = w->isVisible() && QApplication::activeModalWidget() == w;
    const Click click = answer.seen ? act(w) : Click::Cancel;
    if (click != Click::None) (click == Click::OK ? w->pbOK : w->pbCancel)->click();
    // Whatever act did, the run must end, or the test would wait for ever.
    if (w->isVisible()) w->pbCancel->click();
  });
  answer.result = WinSettings::Shared()->GetConverter(std::move(enc), preview, partial, fileName);
  return answer;
}

// A key pressed in the active window, shortcuts included.
inline void PressKey(QWidget* target, Qt::Key key) {
  QWidget* window = target->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  QTest::keyClick(target, key);
}

// The rows of a pop-up as the test compares them: "-" for a separator row.
inline QStringList Rows(const QComboBox* pm) {
  QStringList rows;
  for (int i = 0; i < pm->count(); ++i) {
    rows << (pm->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator" ? QStringLiteral("-")
                                                                                        : pm->itemText(i));
  }
  return rows;
}

}  // namespace settings_test
