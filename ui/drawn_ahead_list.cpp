// The options are the view's own, set as its paint sets them for a plain entry.
#include "ui/drawn_ahead_list.h"

#include <QScrollBar>
#include <QStringListModel>

#include "ui/cached_item_delegate.h"

namespace ui {

DrawnAheadList::DrawnAheadList(QWidget* parent)
    : QListWidget(parent), delegate_(new CachedItemDelegate(this)) {
    setItemDelegate(delegate_);
}

void DrawnAheadList::drawAhead(const QStringList& texts) {
    // Another delegate, or a view whose entries are not as wide as the list, draws them itself.
    if (itemDelegate() != delegate_ || viewMode() != ListMode || isWrapping()) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // As the view paints an entry of an enabled list that is not under the mouse.
    if (isEnabled()) option.palette.setCurrentColorGroup(QPalette::Normal);
    option.state &= ~QStyle::State_MouseOver;
    const QStringListModel entries(texts);
    const int full = viewport()->width();
    const int beside = full - verticalScrollBar()->sizeHint().width();
    for (const int width : {full, beside}) {
        for (int row = 0; row < entries.rowCount(); ++row) {
            const QModelIndex index = entries.index(row);
            // An entry is as wide as the list shows it, as tall as the style makes it.
            option.rect = QRect(0, 0, width, delegate_->sizeHint(option, index).height());
            delegate_->drawAhead(option, index);
        }
    }
}

}  // namespace ui
