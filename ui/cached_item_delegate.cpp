// The copies are kept by the delegate, a few hundred at most: a list of TTLs holds 255.
#include "ui/cached_item_delegate.h"

#include <QAbstractItemView>
#include <QPainter>

namespace ui {

namespace {

// Paints list items from kept pixmaps wherever a copy looks the same as a fresh drawing. lookOf
// turns an item into a key, or into nothing when the style must draw it. In drawn_, a missing key
// means never painted, a null pixmap painted once, and a filled one ready to copy; paint moves a
// key one stage on, while drawAhead goes straight to the last. Both empty the whole table when a
// new key would exceed this limit.
constexpr qsizetype kMostKept = 512;

}  // namespace

// Expects an item already filled by initStyleOption, as it reads the text, features and state. An
// item with an icon or check box has further features set and so gets no key.
std::optional<CachedItemDelegate::Look> CachedItemDelegate::lookOf(QStyleOptionViewItem& item,
                                                                   qreal ratio) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(item.widget);
    // Disabled outranks active, so a disabled item in the active window takes the disabled
    // colours.
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    const QBrush background =
        view ? item.palette.brush(group, view->viewport()->backgroundRole()) : QBrush();
    // Only what is drawn on the view's plain background looks the same from a copy: a selection
    // or focus frame blends its edges with what lies under it.
    if (!view || item.features != QStyleOptionViewItem::HasDisplay ||
        (item.state & (QStyle::State_Selected | QStyle::State_HasFocus)) ||
        item.backgroundBrush.style() != Qt::NoBrush || background.style() != Qt::SolidPattern ||
        !background.isOpaque())
        return std::nullopt;
    // Whatever can change the pixels belongs in the key; a window moved to a screen of another
    // ratio gets new copies instead of stretched ones.
    return Look{item.text,
                item.font,
                item.rect.size(),
                static_cast<int>(item.state),
                item.palette.cacheKey(),
                background.color().rgba(),
                ratio};
}

QPixmap CachedItemDelegate::drawn(QStyleOptionViewItem item, const Look& look) const {
    // The size is in logical pixels: 100 x 20 at ratio 1.5 needs 150 x 30 real ones.
    QPixmap copy(look.size * look.ratio);
    copy.setDevicePixelRatio(look.ratio);
    copy.fill(QColor::fromRgba(look.background));
    QPainter onto(&copy);
    // The copy starts at its own origin; item is a by-value parameter, so the caller's rectangle
    // stays put.
    item.rect.moveTo(0, 0);
    item.widget->style()->drawControl(QStyle::CE_ItemViewItem, &item, &onto, item.widget);
    onto.end();
    return copy;
}

void CachedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // A copy would be stretched under a scaling painter, so the style draws there.
    const std::optional<Look> look = painter->transform().isScaling()
                                         ? std::nullopt
                                         : lookOf(item, painter->device()->devicePixelRatio());
    if (!look) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto kept = drawn_.find(*look);
    if (kept == drawn_.end()) {
        if (drawn_.size() >= kMostKept) drawn_.clear();
        drawn_.insert(*look, QPixmap());
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (kept->isNull()) *kept = drawn(item, *look);
    painter->drawPixmap(option.rect.topLeft(), *kept);
}

void CachedItemDelegate::drawAhead(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // With no painter at hand the widget's ratio stands in; paint finds this copy only if its
    // device has the same one.
    const qreal ratio = item.widget ? item.widget->devicePixelRatio() : 1.0;
    const std::optional<Look> look = lookOf(item, ratio);
    if (!look) return;
    auto kept = drawn_.find(*look);
    if (kept != drawn_.end() && !kept->isNull()) return;
    if (kept == drawn_.end()) {
        if (drawn_.size() >= kMostKept) drawn_.clear();
        kept = drawn_.insert(*look, QPixmap());
    }
    *kept = drawn(item, *look);
}

}  // namespace ui
