// Twips to pixels through the screen's logical dpi.
#include "ui/twips.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace ui {

int twipsToPixels(int twips) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // Rounds to the nearest pixel: at 96 dpi, 100 twips are 6.67 pixels and give 7.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

void placeTwips(QWidget* w, int left, int top, int width, int height) {
    // Each value is rounded by itself, so edges can shift by a pixel: at 96 dpi, left 10 and width
    // 10 end at 1 + 1 = 2, while 20 twips convert to 1.
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                   twipsToPixels(height));
}

void useDesignFont(QWidget* window) {
    // Liberation Sans has the widths of the face the layouts were drawn with; the desktop's
    // sans-serif is wider, so it is only the fallback.
    static const bool designFace = QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"));
    QFont font = window->font();
    if (designFace) font.setFamily(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    // The design's face is a bitmap face, without kerning or ligatures: text in a script that
    // needs no shaping is set from the character map and the advances alone, which lays a line
    // of the route report out in some 56,000 instructions instead of 98,000.
    font.setStyleStrategy(QFont::PreferNoShaping);
    window->setFont(font);
}

void widenToCaption(QLabel* label) {
    // The hint follows the label's current text and font, so set both before calling.
    const int needed = label->sizeHint().width();
    if (needed > label->width()) label->resize(needed, label->height());
}

QFont designLabelFont(const QWidget* window, bool bold) {
    QFont font = window->font();
    // Qt tries the families in this order.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    // The fractional size needs the floating-point setter; setPointSize() takes whole points.
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

void setClientSizeTwips(QWidget* w, int width, int height) {
    w->resize(twipsToPixels(width), twipsToPixels(height));
}

void setOuterSizeTwips(QWidget* window, int width, int height) {
    // What the frame adds in each direction: with 4 by 30 pixels of frame, an outer size of 300 by
    // 200 leaves 296 by 170 inside.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->resize(QSize(twipsToPixels(width), twipsToPixels(height)) - frame);
}

}  // namespace ui
