// What the account windows share: the bare frame and bold captions.
#pragma once

#include <QLabel>
#include <QWidget>

#include "ui/twips.h"

namespace accounts {

// A window with a title bar and nothing on it (no system menu, no close box), its design font
// and a fixed size of width x height twips.
void setUpToolWindow(QWidget* window, const char* name, const char* title, int width, int height);

// A caption in the design's bold label font.
QLabel* boldLabel(const char* text, QWidget* window);

}  // namespace accounts
