// Return on buttons through an event filter on each; Escape and Ctrl+W through window shortcuts.
#include "ui/desktop_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

namespace ui {
namespace {

class ReturnPressesButton final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // A held key presses once, as the space bar does.
        if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};

}  // namespace

void pressFocusedButtonOnReturn(QWidget* window) {
    auto* filter = new ReturnPressesButton(window);
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
}

void useToolWindowKeys(QWidget* window, QAbstractButton* closeControl) {
    pressFocusedButtonOnReturn(window);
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
