// Positions and sizes given in twips (1/1440 inch), turned into pixels of the screen.
#pragma once

#include <QString>
#include <QWidget>

class QFont;
class QLabel;

namespace ui {

// Pixels for a length in twips at the primary screen's logical dpi (15 twips a pixel at 96 dpi).
int twipsToPixels(int twips);

// Places a child relative to its parent's client area.
void placeTwips(QWidget* w, int left, int top, int width, int height);

// A control under its own name, placed in twips relative to its parent's client area.
template <class W>
W* placed(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    placeTwips(widget, left, top, width, height);
    return widget;
}

// Gives a window the font its twips layout was made for: Liberation Sans at 8 points, or the
// desktop's sans-serif at 8 points where it is not installed. In a wider font or at larger sizes
// captions and columns no longer fit their controls.
void useDesignFont(QWidget* window);

// Widens a label to its caption where the window's font draws the caption wider than the box
// the layout gave it, which was drawn for a narrower face; the label keeps its place and height.
void widenToCaption(QLabel* label);
// The font a label's design names ("MS Sans Serif" 8.25 pt bold), with a metric-compatible
// sans-serif where that font is missing.
QFont designLabelFont(const QWidget* window, bool bold);

// Sets the size of a window's client area (the frame comes on top of it).
void setClientSizeTwips(QWidget* w, int width, int height);

// Sizes a window so that with its frame it measures width × height: the client area is what
// is left inside the frame the window system reports, which it knows once the window is shown.
void setOuterSizeTwips(QWidget* window, int width, int height);

}  // namespace ui
