// The menu and its items to the accessibility tree, in place of Qt's, which would not take a
// check box among its items.
#include "ui/checkable_menu.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "ui/accessible_names.h"

namespace ui {
namespace {

// Gives marked menus and their actions accessibility interfaces that report check boxes.
// announceCheckableItems sets this property and installs menuInterface, the factory Qt asks for an
// object's interface; it answers with a Menu for a marked menu and an Item for an action held by
// one. The two reach each other through queryAccessibleInterface instead of creating interfaces
// themselves, so Qt's cache keeps one per object. Child indexes follow the menu's list of actions,
// separators and hidden ones included.
const char* const kAnnounced = "ostrelleAnnouncesCheckableItems";

// Null for an object that is no menu and for an unmarked menu, whose missing property reads as
// false.
QMenu* announcingMenu(QObject* object) {
    auto* menu = qobject_cast<QMenu*>(object);
    return menu && menu->property(kAnnounced).toBool() ? menu : nullptr;
}

// Stands for a QAction, which has no widget of its own, so place and visibility are worked out
// from the menu. The guarded pointers turn null when either object is destroyed; isValid reports
// that, and the other methods rely on it being true.
class Item final : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    Item(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    bool isValid() const override { return menu_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_->windowHandle(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return withoutAccessKeys(action_->text());
        if (t == QAccessible::Accelerator) {
            // A shortcut of its own comes first, else the caption's access key: "&Copy" without a
            // shortcut gives Alt+C.
            const QKeySequence key = action_->shortcut().isEmpty()
                                         ? QKeySequence::mnemonic(action_->text())
                                         : action_->shortcut();
            return key.toString(QKeySequence::NativeText);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return menu_->actionGeometry(action_).translated(menu_->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        if (action_->isSeparator()) return QAccessible::Separator;
        return action_->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = !menu_->isVisible() || !action_->isVisible();
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.focused = menu_->activeAction() == action_;
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        return s;
    }
    // The cast to the action base must come before the conversion to void*, since that base lies
    // at a different address within the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (action_->isSeparator()) return {};
        return {action_->isCheckable() ? toggleAction() : pressAction()};
    }
    // The name can be ignored because just one action is offered; trigger() also flips a checkable
    // item, so toggle and press both end here.
    void doAction(const QString&) override {
        if (action_->isEnabled()) action_->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

class Menu final : public QAccessibleWidget {
  public:
    explicit Menu(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    int childCount() const override { return static_cast<int>(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        if (index < 0 || index >= actions.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(actions[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // An Item's object is its action; any other child casts to null, which is not in the list
        // and gives -1.
        return static_cast<int>(menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    // The item that opens the menu, in the menu bar or the menu that holds it.
    QAccessibleInterface* parent() const override {
        // The action that stands for this menu wherever it is inserted; its associated objects are
        // therefore the possible parents.
        QAction* opener = menu()->menuAction();
        for (QObject* holder : opener->associatedObjects()) {
            auto* widget = qobject_cast<QWidget*>(holder);
            if (!qobject_cast<QMenuBar*>(widget) && !qobject_cast<QMenu*>(widget)) continue;
            // Relies on the holder numbering its accessible children as it does its actions.
            const auto index = static_cast<int>(widget->actions().indexOf(opener));
            if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(widget))
                if (index >= 0) return bar->child(index);
        }
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override {
        const QString text = QAccessibleWidget::text(t);
        // A name set on the widget wins; otherwise the title serves, "&View" reading as "View".
        if (t == QAccessible::Name && text.isEmpty()) return withoutAccessKeys(menu()->title());
        return text;
    }

  private:
    QMenu* menu() const { return static_cast<QMenu*>(object()); }
};

QAccessibleInterface* menuInterface(const QString&, QObject* object) {
    if (QMenu* menu = announcingMenu(object)) return new Menu(menu);
    // An action may sit in several widgets; the first marked menu among them becomes its parent.
    if (auto* action = qobject_cast<QAction*>(object))
        for (QObject* holder : action->associatedObjects())
            if (QMenu* menu = announcingMenu(holder)) return new Item(menu, action);
    // Null leaves the object to Qt's other factories, so unmarked menus keep their usual
    // interface.
    return nullptr;
}

}  // namespace

void announceCheckableItems(QMenu* menu) {
    // Marked before any query, as menuInterface decides by this property and Qt would go on using
    // an interface it had already cached.
    menu->setProperty(kAnnounced, true);
    // Qt keeps one factory however often it is installed.
    QAccessible::installFactory(menuInterface);
}

}  // namespace ui
