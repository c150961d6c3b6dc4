// What the account windows share: the bare frame, bold captions, the close button's press, and
// telling why a request gave nothing.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "accounts/window_logon.h"
#include "ui/twips.h"
#include "ui/window_wait.h"

namespace accounts {

// A window with a title bar and nothing on it (no system menu, no close box), its design font
// and a fixed size of width x height twips.
void setUpToolWindow(QWidget* window, const char* name, const char* title, int width, int height);

// A caption in the design's bold label font.
QLabel* boldLabel(const char* text, QWidget* window);

// While the window's operation runs, a press on its close button closes it at once: a dialog
// that the operation opens between the press and its release would take the release, and the
// click would be lost.
void closeOnPressWhileBusy(QPushButton* close, const ui::WindowWait& wait);

// Tells the problems that the window's requests of this round met, each in a box of its own:
// called once the window shows what the requests came to.
void tellProblems(WindowLogon& logon);

}  // namespace accounts
