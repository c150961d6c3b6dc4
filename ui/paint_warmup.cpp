// The style keeps what it drew by the state it drew, and the font engine keeps its glyphs by
// where they fell within a pixel, so both are drawn in each case that will come.
#include "ui/paint_warmup.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QWidget>

namespace ui {

void warmGlyphs(const QWidget* widget) {
    QString text;
    for (char c = ' '; c <= '~'; ++c) text += QLatin1Char(c);
    const QFontMetrics metrics(widget->font());
    QImage image(metrics.horizontalAdvance(text) + 2, metrics.height(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(widget->font());
    // Glyphs are kept for each quarter of a pixel they may start at.
    for (const qreal x : {0.0, 0.25, 0.5, 0.75})
        painter.drawText(QPointF(x, metrics.ascent()), text);
}

void warmButtonStates(const QPushButton* button) {
    QStyleOptionButton base;
    base.initFrom(button);
    // As the button sets its own options when it paints.
    base.features = QStyleOptionButton::None;
    if (button->isDefault()) base.features |= QStyleOptionButton::DefaultButton;
    if (button->autoDefault()) base.features |= QStyleOptionButton::AutoDefaultButton;
    base.text = button->text();
    base.icon = button->icon();
    base.iconSize = button->iconSize();
    QImage image(button->size() * button->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(button->devicePixelRatio());
    QPainter painter(&image);
    constexpr QStyle::State kVarying = QStyle::State_Enabled | QStyle::State_HasFocus |
                                       QStyle::State_Sunken | QStyle::State_MouseOver |
                                       QStyle::State_Raised | QStyle::State_Active;
    for (int bits = 0; bits < 8; ++bits) {
        for (const bool enabled : {true, false}) {
            QStyleOptionButton option = base;
            option.state &= ~kVarying;
            const bool focus = bits & 1, sunken = bits & 2, hover = bits & 4;
            // A disabled button is neither pressed nor focused.
            if (!enabled && (focus || sunken)) continue;
            // As it is clicked: in the active window.
            option.state |= QStyle::State_Active;
            if (enabled) option.state |= QStyle::State_Enabled;
            if (focus) option.state |= QStyle::State_HasFocus;
            option.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
            if (hover) option.state |= QStyle::State_MouseOver;
            button->style()->drawControl(QStyle::CE_PushButton, &option, &painter, button);
        }
    }
}

void warmLineEditPanels(const QLineEdit* edit) {
    // As the edit sets its own options when it paints.
    QStyleOptionFrame base;
    base.initFrom(edit);
    base.rect = edit->contentsRect();
    base.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &base, edit)
                         : 0;
    base.midLineWidth = 0;
    base.state |= QStyle::State_Sunken;
    if (edit->isReadOnly()) base.state |= QStyle::State_ReadOnly;
    base.features = QStyleOptionFrame::None;
    QImage image(base.rect.size() * edit->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(edit->devicePixelRatio());
    QPainter painter(&image);
    painter.translate(-base.rect.topLeft());
    for (const bool active : {true, false}) {
        for (const bool focus : {true, false}) {
            QStyleOptionFrame option = base;
            option.state &=
                ~(QStyle::State_Active | QStyle::State_HasFocus | QStyle::State_MouseOver);
            if (active) option.state |= QStyle::State_Active;
            if (focus) option.state |= QStyle::State_HasFocus;
            edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, edit);
        }
    }
}

}  // namespace ui
