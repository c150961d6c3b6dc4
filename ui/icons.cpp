// Icons painted with QPainter at the usual sizes.
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace ui {
namespace {

QIcon paintedIcon(const std::function<void(QPainter&, qreal)>& draw) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, size / 32.0);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon routeIcon() {
    return paintedIcon([](QPainter& p, qreal s) {
        const QPointF hops[] = {
            {5 * s, 27 * s}, {12 * s, 14 * s}, {21 * s, 19 * s}, {27 * s, 5 * s}};
        p.setPen(QPen(QColor(0x2a, 0x6f, 0xb0), 2.5 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawPolyline(hops, 4);
        p.setPen(Qt::NoPen);
        for (const QPointF& hop : hops) {
            p.setBrush(hop == hops[3] ? QColor(0xd9, 0x48, 0x2b) : QColor(0x1d, 0x3c, 0x5e));
            p.drawEllipse(hop, 3.5 * s, 3.5 * s);
        }
    });
}

QIcon aboutIcon() {
    return paintedIcon([](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2a, 0x6f, 0xb0));
        p.drawEllipse(QPointF(16 * s, 16 * s), 14 * s, 14 * s);
        QFont font;
        font.setBold(true);
        font.setPixelSize(static_cast<int>(20 * s));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32 * s, 32 * s), Qt::AlignCenter, QStringLiteral("i"));
    });
}

}  // namespace ui
