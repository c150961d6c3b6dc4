// Dialog-unit tab stops on a text document and in a list delegate.
#include "ui/tab_stops.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace ui {
namespace {

// The average character width of dialog base units: the mean advance of the 52 letters.
qreal averageCharWidth(const QFont& font) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The advance is a floating-point number, so the mean keeps its fraction; rounded here, the
    // error would grow with each stop's distance.
    return QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
}

// Shared by paint() and sizeHint(), so an item is measured with the same stops it is drawn with.
// Without wrapping the text stays on one line, and sizeHint() reads only that line.
QTextOption tabbedOption(const QFont& font, const std::vector<int>& units) {
    QTextOption option;
    option.setTabArray(dialogUnitTabStops(font, units));
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

}  // namespace

QList<qreal> dialogUnitTabStops(const QFont& font, const std::vector<int>& units) {
    // With letters averaging 6 pixels a unit is 1.5 pixels, so a stop at 20 units lands at 30.
    const qreal unit = averageCharWidth(font) / 4.0;
    QList<qreal> stops;
    for (int u : units) stops.append(u * unit);
    return stops;
}

// The stops are worked out from the font the box has now; after a font change, call this again.
void setTextTabStops(QPlainTextEdit* edit, const std::vector<int>& units) {
    QTextDocument* doc = edit->document();
    // Starting from the document's own option keeps its other settings, such as wrapping and
    // alignment.
    QTextOption option = doc->defaultTextOption();
    option.setTabArray(dialogUnitTabStops(edit->font(), units));
    doc->setDefaultTextOption(option);
}

TabStopDelegate::TabStopDelegate(std::vector<int> units, QObject* parent)
    : QStyledItemDelegate(parent), units_(std::move(units)) {}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With the text taken out, the style draws the rest of the item, such as background and
    // selection. Left in, it would be drawn twice, once without these stops.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The view hands the same painter to other items, so font and pen must not leak out.
    painter->save();
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(textRect), text, tabbedOption(opt.font, units_));
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // As wide as paint() draws it: the text laid out at the stops, with the item's margins.
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(tabbedOption(opt.font, units_));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The base class supplies the height; only its width, measured without these stops, is
    // replaced.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rounded up so the last character is not cut: 80.2 pixels with a margin of 3 gives 81 + 6 =
    // 87.
    size.setWidth(static_cast<int>(std::ceil(layout.lineAt(0).naturalTextWidth())) + 2 * margin);
    return size;
}

}  // namespace ui
