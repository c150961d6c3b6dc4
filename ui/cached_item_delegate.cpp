// The copies are kept by the delegate, a few hundred at most: a list of TTLs holds 255.
#include "ui/cached_item_delegate.h"

#include <QAbstractItemView>
#include <QPainter>

namespace ui {

namespace {

constexpr qsizetype kMostKept = 512;

}  // namespace

void CachedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(item.widget);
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
        !background.isOpaque() || painter->transform().isScaling()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const Look look{item.text,
                    item.font,
                    item.rect.size(),
                    static_cast<int>(item.state),
                    item.palette.cacheKey(),
                    background.color().rgba(),
                    ratio};
    const auto kept = drawn_.find(look);
    if (kept == drawn_.end()) {
        if (drawn_.size() >= kMostKept) drawn_.clear();
        drawn_.insert(look, QPixmap());
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (kept->isNull()) {
        QPixmap copy(item.rect.size() * ratio);
        copy.setDevicePixelRatio(ratio);
        copy.fill(background.color());
        QPainter onto(&copy);
        item.rect.moveTo(0, 0);
        view->style()->drawControl(QStyle::CE_ItemViewItem, &item, &onto, view);
        onto.end();
        *kept = copy;
    }
    painter->drawPixmap(option.rect.topLeft(), *kept);
}

}  // namespace ui
