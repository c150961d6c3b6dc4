// Opening a tool window at most once: a second command while it is open has no effect.
#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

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
