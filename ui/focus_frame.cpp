// One focus frame for the program, moved to the scroll area that takes the focus.
#include "ui/focus_frame.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>
#include <memory>

namespace ui {
namespace {

// The frame stands around its control, its mask leaving it only the ring outside the control;
// painted in the selection's colour, as the style marks a focused field.
class HighlightFrame final : public QFocusFrame {
  public:
    using QFocusFrame::QFocusFrame;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), palette().color(QPalette::Highlight));
    }
};

}  // namespace

void frameTheFocusedScrollArea() {
    const QString name = QStringLiteral("focusFrameMover");
    if (qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* mover = new QObject(qApp);
    mover->setObjectName(name);
    // Made around the first control it frames, and made again once a window that held it closed.
    auto frame = std::make_shared<QPointer<HighlightFrame>>();
    QObject::connect(qApp, &QApplication::focusChanged, mover, [frame](QWidget*, QWidget* now) {
        auto* area = qobject_cast<QAbstractScrollArea*>(now);
        // A combo box's list shows its current item in its own popup.
        if (area && area->window()->windowType() == Qt::Popup) area = nullptr;
        if (!area) {
            if (*frame) (*frame)->setWidget(nullptr);
            return;
        }
        if (!*frame) *frame = new HighlightFrame(area);
        (*frame)->setWidget(area);
    });
}

}  // namespace ui
