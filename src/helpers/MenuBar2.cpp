/*
 * Builds the Tools menu on its own, with its command items not auto-enabled. It pops the menu up
 * as a context menu whose choice is dispatched to the given window.
 */
#include "helpers/MenuBar2.h"

#include "helpers/MenuHandlers.h"

MenuBar2* MenuBar2::Shared() { return Instance<MenuBar2>(false); }

void MenuBar2::Release() { Instance<MenuBar2>(true); }

MenuBar2::MenuBar2() { Untitled1(); }

void MenuBar2::Untitled1() {
  AddMenu("ToolsMenu", "Tools");
  AddItem("ToolsMenu", "ToolsRepairUTF8", Kind::MenuItem, "Repair UTF-8 Files", "", false);
  AddItem("ToolsMenu", "UntitledMenu1", Kind::MenuItem, "-", "", true);
  AddItem("ToolsMenu", "ToolsVerifyUnicode", Kind::MenuItem, "Verify Unicode Files", "", false);
  AddItem("ToolsMenu", "ToolsVerifyUnicodeXML", Kind::MenuItem, "Verify Unicode XML Files", "", false);
  AddItem("ToolsMenu", "ToolsDetectUni", Kind::MenuItem, "Detect Unicode Encoding", "", false);
  AddItem("ToolsMenu", "ToolsGuessXMLEncoding", Kind::MenuItem, "Detect Unicode XML Encoding", "", false);
  AddItem("ToolsMenu", "UntitledMenu0", Kind::MenuItem, "-", "", true);
  AddItem("ToolsMenu", "ToolsRemoveOriginals", Kind::MenuItem, "Remove Old Originals", "", false);
}

void MenuBar2::PopUp(QMenu* menu, QWidget* window, const QPoint& globalPos) {
  // exec blocks until the menu closes and gives null when it is dismissed, so nothing runs then.
  // Passing the window makes dispatch start from that window's focus widget rather than from
  // FrontWindow.
  if (QAction* chosen = menu->exec(globalPos)) MenuDispatch::Run(chosen->objectName(), window);
}
