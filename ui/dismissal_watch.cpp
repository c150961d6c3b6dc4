// A box with one button takes Escape and the close as a click on it: only its events tell.
#include "ui/dismissal_watch.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>

namespace ui {

DismissalWatch::DismissalWatch(QMessageBox& box) {
    box.installEventFilter(this);
    connect(&box, &QMessageBox::buttonClicked, this, [this] { clicked_ = true; });
}

bool DismissalWatch::eventFilter(QObject*, QEvent* event) {
    // Escape comes here from the focused control, which leaves it to the box. A close that no
    // click came before is the window's own (its close box, Alt+F4).
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
        escaped_ = true;
    if (event->type() == QEvent::Close && !clicked_) escaped_ = true;
    return false;
}

}  // namespace ui
