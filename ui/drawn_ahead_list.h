// A list of short plain entries whose looks are drawn before they are first shown.
#pragma once

#include <QListWidget>
#include <QStringList>

namespace ui {

class CachedItemDelegate;

// A list view draws an entry it shows for the first time through the style, which lays its text
// out afresh (several times what copying it costs). This list keeps its entries' copies with a
// CachedItemDelegate of its own, and draws ahead, while the window is idle, the entries it expects
// (drawAhead): plain, neither selected nor current, as wide as the list with its vertical scroll
// bar and without.
class DrawnAheadList final : public QListWidget {
  public:
    explicit DrawnAheadList(QWidget* parent = nullptr);

    void drawAhead(const QStringList& texts);

  private:
    CachedItemDelegate* delegate_;
};

}  // namespace ui
