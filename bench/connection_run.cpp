// Loads connectionStatus headless, presses "Get Connection Status" once and prints the six
// fields, "Text1: ..." to "Text6: ...", with CR and LF written as \r and \n.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "connection/connection_status.h"
#include "connection/kernel_connected_state.h"
#include "tests/support/qt_test_app.h"
#include "ui/line_breaks.h"

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

int main() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    test::qtApp();
    connection::KernelConnectedState source;
    auto* window = new connectionStatus(source);
    QTest::mouseClick(window->Command1, Qt::LeftButton);

    const QLineEdit* fields[] = {window->Text1, window->Text2, window->Text3, window->Text4,
                                 window->Text5};
    for (int k = 0; k < 5; ++k)
        std::printf("Text%d: %s\n", k + 1, escaped(fields[k]->text().toStdString()).c_str());
    std::printf("Text6: %s\n", escaped(ui::fromDisplay(window->Text6->toPlainText())).c_str());
    delete window;
    return 0;
}
