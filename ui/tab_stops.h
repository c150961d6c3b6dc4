// Tab stops given in dialog units, for the report text box and for list boxes.
#pragma once

#include <QList>
#include <QStyledItemDelegate>
#include <vector>

class QFont;
class QPlainTextEdit;

namespace ui {

// Pixel positions of tab stops in dialog units: a quarter of the font's average character width.
QList<qreal> dialogUnitTabStops(const QFont& font, const std::vector<int>& units);

// Replaces the text box's tab stops with these (an empty list restores the default stops).
void setTextTabStops(QPlainTextEdit* edit, const std::vector<int>& units);

// Draws each item's text with its TAB characters at the given stops.
class TabStopDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    TabStopDelegate(std::vector<int> units, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    std::vector<int> units_;
};

}  // namespace ui
