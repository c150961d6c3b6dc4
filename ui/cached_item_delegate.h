// An item delegate that keeps what the style drew of each item and draws that again.
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

namespace ui {

// The style lays an item's text out afresh at every paint (some 70,000 instructions for a short
// one), and a list view repaints every item it shows whenever a row is added. A plain text item,
// neither selected nor current in a focused view, on the view's own background, that is painted
// a second time is drawn by the style once more for its text, size and state, onto that
// background, and copied from then on: the same pixels, for the cost of a copy; one drawn ahead
// (drawAhead) is copied from its first paint. Others are drawn by the style each time.
class CachedItemDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Keeps the copy of an item painted with this option ahead of its first paint, if it is one
    // that is copied.
    void drawAhead(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  private:
    struct Look {
        QString text;
        QFont font;
        QSize size;
        int state;
        qint64 palette;
        QRgb background;
        qreal ratio;
        bool operator==(const Look&) const = default;
    };
    friend size_t qHash(const Look& look, size_t seed) {
        return qHashMulti(seed, look.text, look.font, look.size.width(), look.size.height(),
                          look.state, look.palette, look.background, look.ratio);
    }
    // The look of an item as the style draws it, or none for one that is not copied.
    std::optional<Look> lookOf(QStyleOptionViewItem& item, qreal ratio) const;
    QPixmap drawn(QStyleOptionViewItem item, const Look& look) const;
    // Nothing yet for a look painted once: most items of a list that is refilled are not painted
    // again before it changes.
    mutable QHash<Look, QPixmap> drawn_;
};

}  // namespace ui
