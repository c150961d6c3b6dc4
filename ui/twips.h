// Positions and sizes given in twips (1/1440 inch), turned into pixels of the screen.
#pragma once

class QWidget;

namespace ui {

// Pixels for a length in twips at the primary screen's logical dpi (15 twips a pixel at 96 dpi).
int twipsToPixels(int twips);

// Places a child relative to its parent's client area.
void placeTwips(QWidget* w, int left, int top, int width, int height);

// Gives a window the 8-point font its twips layout was made for; at larger sizes captions and
// columns no longer fit their controls.
void useDesignFont(QWidget* window);

// Sets the size of a window's client area (the frame comes on top of it).
void setClientSizeTwips(QWidget* w, int width, int height);

}  // namespace ui
