// Whether a message box was left with Escape or its window's close, rather than with a button.
#pragma once

#include <QObject>

class QMessageBox;

namespace ui {

// Watches the box for as long as the object lives.
class DismissalWatch final : public QObject {
  public:
    explicit DismissalWatch(QMessageBox& box);
    bool escaped() const { return escaped_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool clicked_ = false;
    bool escaped_ = false;
};

}  // namespace ui
