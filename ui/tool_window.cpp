// Tool windows as windows to the accessibility tree.
#include "ui/tool_window.h"

#include <QAccessibleWidget>

namespace ui {
namespace {

QAccessibleInterface* toolWindowInterface(const QString&, QObject* object) {
    if (!object || !object->metaObject()->inherits(&ToolWindow::staticMetaObject)) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

ToolWindow::ToolWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    // Before the window's own constructor sets its caption, which a screen reader may ask for
    // at once. Qt keeps one factory however often it is installed.
    QAccessible::installFactory(toolWindowInterface);
}

}  // namespace ui
