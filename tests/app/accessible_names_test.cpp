// Every window the main window's menus open, as a screen reader finds it in the accessibility
// tree: each control that takes the focus has a name, no two of one window share it, and each
// caption label is announced with the control or value beside it.
#include "ui/accessible_names.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>

#include "tests/app/form1_fixture.h"

namespace {

// The controls of a window that take the focus, as the accessibility tree holds them: the
// designed ones and Qt's inner parts that take it too (a combo box's edit and list).
std::vector<QAccessibleInterface*> focusableControls(QWidget* window) {
    std::vector<QAccessibleInterface*> found;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!child) continue;
            const QObject* object = child->object();
            if (object && object->isWidgetType() && child->state().focusable)
                found.push_back(child);
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return found;
}

// A designed control by its name, one of Qt's parts by the control it belongs to.
std::string nameOf(const QObject* object) {
    if (!object->objectName().isEmpty() && !object->objectName().startsWith("qt_"))
        return object->objectName().toStdString();
    for (const QObject* o = object->parent(); o; o = o->parent())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith("qt_"))
            return o->objectName().toStdString() + "'s " + object->metaObject()->className();
    return object->metaObject()->className();
}

class AccessibleNamesTest : public test::Form1Fixture {
  protected:
    // The main window, every tool window, and the manual that F1 shows.
    std::vector<QWidget*> everyWindow() {
        std::vector<QWidget*> windows{form.get()};
        for (const auto& [command, window] : test::kToolCommands)
            if (QWidget* w = openTool(command, window)) windows.push_back(w);
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(child<QWidget>("Combo1"), Qt::Key_F1);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "manualWindow") windows.push_back(w);
        return windows;
    }
};

TEST_F(AccessibleNamesTest, EveryFocusableControlHasANameOfItsOwnInItsWindow) {
    std::vector<std::string> problems;
    const std::vector<QWidget*> windows = everyWindow();
    ASSERT_EQ(windows.size(), test::kToolCommands.size() + 2);
    for (QWidget* window : windows) {
        const std::vector<QAccessibleInterface*> controls = focusableControls(window);
        if (controls.empty()) problems.push_back(window->objectName().toStdString() + " is empty");
        std::map<QString, std::string> named;  // name -> the control that has it
        for (QAccessibleInterface* control : controls) {
            const std::string who =
                window->objectName().toStdString() + "." + nameOf(control->object());
            const QString name = control->text(QAccessible::Name);
            if (name.trimmed().isEmpty())
                problems.push_back(who + " has no name");
            else if (const auto [at, fresh] = named.emplace(name, who); !fresh)
                problems.push_back(who + " is named \"" + name.toStdString() + "\" as " +
                                   at->second + " is");
        }
    }
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// A screen reader announces a window that opens only when the tree calls it a window; the
// application lists each of its windows so.
TEST_F(AccessibleNamesTest, EveryWindowIsAWindowNamedByItsCaption) {
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    for (QWidget* window : everyWindow()) {
        const std::string who = window->objectName().toStdString();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window);
        EXPECT_EQ(node->role(), QAccessible::Window) << who;
        EXPECT_EQ(node->text(QAccessible::Name).toStdString(), window->windowTitle().toStdString())
            << who;
        EXPECT_GE(application->indexOfChild(node), 0) << who;
    }
}

// View > Hop Names is announced as a check box with its state, in its place in the menu: the
// menu bar's View item holds the menu, and the menu holds it at its index.
TEST_F(AccessibleNamesTest, HopNamesIsACheckableItemWithItsState) {
    QAction* hopNames = action("mnuViewHopNames");
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(hopNames);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::CheckBox);
    EXPECT_EQ(item->text(QAccessible::Name).toStdString(), "Hop Names");
    EXPECT_TRUE(item->state().checkable);
    EXPECT_FALSE(item->state().checked);

    QAccessibleInterface* menu = item->parent();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->object(), child<QMenu>("mnuView"));
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->indexOfChild(item), 0);
    EXPECT_EQ(menu->child(0), item);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form->menuBar());
    const auto view =
        static_cast<int>(form->menuBar()->actions().indexOf(child<QMenu>("mnuView")->menuAction()));
    EXPECT_EQ(bar->child(view)->child(0), menu);
    EXPECT_EQ(menu->parent(), bar->child(view));

    // Toggled from the screen reader as from the menu: the state follows.
    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(hopNames->isChecked());
    EXPECT_TRUE(item->state().checked);
    hopNames->trigger();
    EXPECT_FALSE(item->state().checked);

    // The menus of the design keep Qt's own items.
    QAction* exit = action("mnuFileExit");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QMenu>("MnuFile"))
                  ->child(static_cast<int>(child<QMenu>("MnuFile")->actions().indexOf(exit)))
                  ->role(),
              QAccessible::MenuItem);
}

TEST_F(AccessibleNamesTest, CaptionsAnnounceTheFieldOrValueBesideThem) {
    struct Caption {
        const char* window;
        const char* control;
        const char* caption;
    };
    const Caption captions[] = {
        {"Form1", "Combo1", "Label4"},
        {"Form1", "Text1", "Label3"},
        // Inside the frame: their own labels, not the frame's caption.
        {"Form1", "Text2", "Label1"},
        {"Form1", "Text3", "Label2"},
        {"connectionStatus", "Text1", "Label2"},
        {"connectionStatus", "Text2", "Label3"},
        {"connectionStatus", "Text3", "Label4"},
        {"connectionStatus", "Text4", "Label5"},
        {"connectionStatus", "Text5", "Label6"},
        {"connectionStatus", "Text6", "Label1"},
        {"frmRemoteTime", "txtSystem", "Label1"},
        {"frmRemoteTime", "txtTime", "Label2"},
        {"frmShowAllLoggedIn", "txtServerName", "Label1"},
        {"frmFindUser", "Text1", "Label3"},
        // The status and domain values, announced with their captions.
        {"frmFindUser", "Label1", "Label4"},
        {"frmFindUser", "Label2", "Label5"},
        {"frmMXQuery", "txtDomain", "Frame1"},
    };
    std::map<QString, QWidget*> windows;
    for (QWidget* w : everyWindow()) windows[w->objectName()] = w;
    for (const Caption& c : captions) {
        const std::string who = std::string(c.window) + "." + c.control;
        ASSERT_TRUE(windows.count(c.window)) << who;
        auto* control = windows[c.window]->findChild<QWidget*>(c.control);
        auto* caption = windows[c.window]->findChild<QWidget*>(c.caption);
        ASSERT_TRUE(control && caption) << who;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
        bool labelled = false;
        for (const auto& [label, relation] : node->relations(QAccessible::Label))
            labelled = labelled || label->object() == caption;
        EXPECT_TRUE(labelled) << who << " is not labelled by " << c.caption;
        // A value label and a combo box are named by the text they show.
        auto* label = qobject_cast<QLabel*>(caption);
        if (label && !qobject_cast<QLabel*>(control) && !qobject_cast<QComboBox*>(control)) {
            EXPECT_EQ(node->text(QAccessible::Name).toStdString(), label->text().toStdString())
                << who;
        }
    }
}

// A caption's name reads as the caption shows: "&" marks the access key, "&&" is one "&".
TEST(CaptionNames, AmpersandsReadAsTheCaptionShowsThem) {
    test::qtApp();
    const struct {
        const char* caption;
        const char* name;
    } cases[] = {
        {"&Address:", "Address:"},
        {"Name && Address", "Name & Address"},
        {"&&&Domain", "&Domain"},
        {"End &", "End &"},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* caption = new QLabel(QString::fromUtf8(c.caption), &window);
        ui::labelWith(field, caption);
        EXPECT_EQ(field->accessibleName().toStdString(), c.name) << c.caption;
    }
}

TEST_F(AccessibleNamesTest, AValueIsAnnouncedAsItChanges) {
    QWidget* window = openTool("mnuFileValidateUser", "frmFindUser");
    ASSERT_NE(window, nullptr);
    auto* status = window->findChild<QLabel*>("Label1");
    QTest::mouseClick(window->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name).toStdString(),
              "User not found.");
}

}  // namespace
