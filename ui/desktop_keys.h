// The desktop's keys in every window: Return presses the focused button, Alt with a letter that
// is no access key types nothing, Enter in a field can press the button it belongs to, and
// Escape or Ctrl+W closes a tool window.
#pragma once

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace ui {

// The keys of every window: Return or Enter on whichever of window's buttons has the focus
// presses it, as the space bar does; and, in every window of the program from then on, Alt with
// a letter or another character that no access key (no menu, button or caption) takes is
// swallowed instead of being typed into the field with the focus. Call once the window's buttons
// are made.
void useDesktopKeys(QWidget* window);

// The keys of a tool window: those of useDesktopKeys, and Escape and Ctrl+W, which
// do what closeControl does, or what the title bar's close box does for a window without one
// (nullptr).
void useToolWindowKeys(QWidget* window, QAbstractButton* closeControl);

// Return or Enter in field presses button; while button is disabled the key does nothing.
void pressOnReturn(QLineEdit* field, QAbstractButton* button);

}  // namespace ui
