// The panels are kept in the program's pixmap cache, by everything the base style draws them
// from.
#include "ui/kept_panel_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOption>

namespace ui {

// Paints line edit panels by copying pixmaps and leaves other drawing to the base style.
// keepPanels() hands an edit its own style object; when the edit paints, drawPrimitive() looks for
// a pixmap under a key made from the option, and has the base style render one if there is none.
// The cache is program-wide, so edits with matching options share a pixmap though each has its own
// style.
KeptPanelStyle::KeptPanelStyle() : QProxyStyle(QApplication::style()->name()) {}

void KeptPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // A copy is only the same where the painter merely moves what it paints.
    if (element != PE_PanelLineEdit || !frame || frame->rect.isEmpty() ||
        painter->transform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const QString key = QStringLiteral("ostrelle-panel-%1x%2-%3-%4-%5-%6-%7-%8")
                            .arg(frame->rect.width())
                            .arg(frame->rect.height())
                            .arg(static_cast<uint>(frame->state))
                            .arg(frame->palette.cacheKey())
                            .arg(frame->lineWidth)
                            .arg(frame->midLineWidth)
                            .arg(static_cast<int>(frame->features))
                            .arg(ratio);
    QPixmap panel;
    if (!QPixmapCache::find(key, &panel)) {
        // Sized in device pixels: a 200 by 24 panel at ratio 1.5 takes a 300 by 36 pixmap.
        panel = QPixmap(frame->rect.size() * ratio);
        panel.setDevicePixelRatio(ratio);
        panel.fill(Qt::transparent);
        // The key leaves out the position, so the panel is drawn at the origin and placed when
        // copied.
        QStyleOptionFrame moved = *frame;
        moved.rect.moveTo(0, 0);
        QPainter onto(&panel);
        QProxyStyle::drawPrimitive(element, &moved, &onto, widget);
        onto.end();
        QPixmapCache::insert(key, panel);
    }
    // The local pixmap is drawn, so the panel appears even if the cache did not take it.
    painter->drawPixmap(frame->rect.topLeft(), panel);
}

void keepPanels(QLineEdit* edit) {
    auto* style = new KeptPanelStyle;
    // setStyle() takes no ownership; the parent deletes the style.
    style->setParent(edit);
    edit->setStyle(style);
}

}  // namespace ui
