// The frame flags, the font and the fixed size of the account windows, closing on a press, and
// the problem boxes.
#include "accounts/tool_window_parts.h"

#include "ui/message_box.h"

namespace accounts {

void setUpToolWindow(QWidget* window, const char* name, const char* title, int width, int height) {
    window->setObjectName(QString::fromLatin1(name));
    window->setWindowTitle(QString::fromLatin1(title));
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui::useDesignFont(window);
    // The outer size is the client area here: with a title bar taken off it, "C&lose" would
    // stand partly outside the window.
    window->setFixedSize(ui::twipsToPixels(width), ui::twipsToPixels(height));
}

void closeOnPressWhileBusy(QPushButton* close, const ui::WindowWait& wait) {
    QObject::connect(close, &QPushButton::pressed, close, [close, &wait] {
        if (wait.running()) close->window()->close();
    });
}

void tellProblems(WindowLogon& logon) {
    for (const std::string& problem : logon.takeProblems())
        ui::messageSink().show(problem, "", core::MessageIcon::Warning);
}

QLabel* boldLabel(const char* text, QWidget* window) {
    auto* label = new QLabel(QString::fromLatin1(text), window);
    label->setFont(ui::designLabelFont(window, true));
    return label;
}

}  // namespace accounts
