// Return on buttons through an event filter on each, Alt with a character through one on the
// application; Escape and Ctrl+W through window shortcuts.
#include "ui/desktop_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace ui {
namespace {

// Gives buttons and fields their keys: one event filter, shared by the window's buttons, turns
// Return or Enter into a click, a shortcut handles Escape, and a signal connection links a field
// to its button.
class ReturnPressesButton final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Enter on the number pad carries KeypadModifier and still counts; Ctrl+Return, say, is
        // left to others.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // A held key presses once, as the space bar does.
        if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(watched)->click();
        // Repeats of a held key are consumed as well, though they click nothing.
        return true;
    }
};

// An access key (the menu bar's, a button's, a caption's) takes its Alt+letter as a shortcut
// before any widget sees the key; what reaches a widget was no access key. Text fields would type
// its letter, and lists search for it. An open menu still matches its items' letters with Alt.
class UnusedAltKeys final : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Alt alone: AltGr, which types characters on many layouts, arrives without it.
        if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::AltModifier)
            return false;
        if (key->text().isEmpty() || !key->text().front().isPrint()) return false;
        return !qobject_cast<QMenu*>(watched) && !qobject_cast<QMenuBar*>(watched);
    }
};

}  // namespace

void useDesktopKeys(QWidget* window) {
    auto* filter = new ReturnPressesButton(window);
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
    // One for the whole program, however many windows ask.
    const QString name = QStringLiteral("unusedAltKeys");
    if (!qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* keys = new UnusedAltKeys;
        keys->setObjectName(name);
        keys->setParent(qApp);
        qApp->installEventFilter(keys);
    }
}

void useToolWindowKeys(QWidget* window, QAbstractButton* closeControl) {
    useDesktopKeys(window);
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* close = new QShortcut(key, window);
        QObject::connect(close, &QShortcut::activated, window, [window, closeControl] {
            if (closeControl)
                closeControl->click();
            else
                window->close();
        });
    }
}

void pressOnReturn(QLineEdit* field, QAbstractButton* button) {
    QObject::connect(field, &QLineEdit::returnPressed, button, &QAbstractButton::click);
}

}  // namespace ui
