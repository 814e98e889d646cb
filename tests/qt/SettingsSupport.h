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

inline void RemoveHistory() { std::remove(HistoryPath().c_str()); }

// Runs GetConverter; while the window runs modally, `act` sees it and its answer is the button clicked
// (true OK, false Cancel). `seen` tells whether the window was visible and modal when answered.
struct Answer {
  std::shared_ptr<BetterConverter> result;
  bool seen = false;
};
inline Answer Ask(BetterEncodingPtr enc, const String& preview, bool partial, const String& fileName,
                  const std::function<bool(WinSettings*)>& act = [](WinSettings*) { return true; }) {
  Answer answer;
  QTimer::singleShot(0, [&answer, act] {
    WinSettings* w = WinSettings::Shared();
    answer.seen = w->isVisible() && QApplication::activeModalWidget() == w;
    const bool ok = act(w);
    (ok ? w->pbOK : w->pbCancel)->click();
  });
  answer.result = WinSettings::Shared()->GetConverter(std::move(enc), preview, partial, fileName);
  return answer;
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
