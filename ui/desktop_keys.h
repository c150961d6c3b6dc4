// The desktop's keys in every window: Return presses the focused button, Enter in a field can
// press the button it belongs to, and Escape or Ctrl+W closes a tool window.
#pragma once

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace ui {

// Return or Enter on whichever of window's buttons has the focus presses it, as the space bar
// does. Call once the window's buttons are made.
void pressFocusedButtonOnReturn(QWidget* window);

// The keys of a tool window: those of pressFocusedButtonOnReturn, and Escape and Ctrl+W, which
// do what closeControl does, or what the title bar's close box does for a window without one
// (nullptr).
void useToolWindowKeys(QWidget* window, QAbstractButton* closeControl);

// Return or Enter in field presses button; while button is disabled the key does nothing.
void pressOnReturn(QLineEdit* field, QAbstractButton* button);

}  // namespace ui
