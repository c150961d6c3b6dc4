// A menu whose checkable items a screen reader announces as such, with their state: Qt's own
// menu items tell neither (the tree gives them no checkable state, and a check mark only while
// it is set).
#pragma once

class QMenu;

namespace ui {

// Makes menu's checkable items check boxes to the accessibility tree, named by their captions
// and checked or not; its other items stay menu items. For a menu of plain items, without
// submenus. Call before the menu is added to its menu bar and before its items are added.
void announceCheckableItems(QMenu* menu);

}  // namespace ui
