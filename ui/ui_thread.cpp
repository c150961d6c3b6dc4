// A queued call on the application object, which lives on the user-interface thread.
#include "ui/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ui {

void postToUiThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace ui
