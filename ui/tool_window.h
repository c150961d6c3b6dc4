// Tool windows: what makes one a window to the desktop and to a screen reader, and opening each
// at most once: a second command while it is open has no effect.
#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

// The base of every tool window: a window of its own, which the accessibility tree shows as a
// window (a frame) named by its caption, where Qt would show a widget window as a filler that a
// screen reader never announces as opened.
class ToolWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ToolWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

// Creates the window with make() unless slot still holds an open one. The window shows itself
// from its own load and is deleted when closed, which clears slot.
template <class W, class Make>
W* openToolWindow(QPointer<W>& slot, Make make) {
    if (!slot) {
        slot = make();
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    return slot;
}

// Shows a tool window from its own load: modeless, without an owner, the focus on first.
inline void showModeless(QWidget* window, QWidget* first) {
    window->show();
    window->activateWindow();
    first->setFocus(Qt::OtherFocusReason);
}

}  // namespace ui
