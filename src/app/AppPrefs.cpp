// The application's plain-text preferences file.

#include "app/App.h"
#include "app/core/WobbinPrefs.h"

#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

#include <QAction>

// SavePrefs and OldReadPrefs both get the location here, a fixed name in the system's preferences
// folder.
FolderItem App::PrefFile() const { return SpecialFolder::Preferences().Child("Wobbin.prf"); }

bool App::SavePrefs() {
  WobbinPrefs::Values v;
  v.CheckedWeek = CheckedWeek;
  QAction* item = ToolsUpgrades();
  // The switch is taken from the Tools menu item; with no item it is saved as off.
  v.CheckUpdates = item != nullptr && item->isChecked();
  const FolderItem f = PrefFile();
  std::string whyNot;
  // When writing fails, the reason placed in whyNot is shown in the beep box, and the method
  // returns false.
  if (WenlosHandyStuff::Data(f, "text/plain", String(WobbinPrefs::Text(v)), &whyNot)) return true;
  WenlosHandyStuff::BeepBox(Quibbet("Can't save the preferences file " + f.Path() + ": " + whyNot));
  return false;
}

void App::OldReadPrefs() {
  // A missing or unreadable file reads as empty, which switches the check on.
  const std::optional<String> text = WenlosHandyStuff::Data(PrefFile(), -1);
  WobbinPrefs::Values v;
  // The current values go into v first, so any field the file lacks keeps the application's own
  // value.
  v.CheckedWeek = CheckedWeek;
  QAction* item = ToolsUpgrades();
  v.CheckUpdates = item != nullptr && item->isChecked();
  WobbinPrefs::Read(text ? text->View() : std::string_view(), v);
  CheckedWeek = v.CheckedWeek;
  if (item != nullptr) item->setChecked(v.CheckUpdates);
}
