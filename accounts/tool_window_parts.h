// What the account windows share: the bare frame, bold captions and the close button's press.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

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

}  // namespace accounts
