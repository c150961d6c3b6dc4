// The program's real message boxes for window tests: each is closed as soon as it shows, and
// what its text label held, and whether the label reads it as markup, is kept.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <vector>

#include "ui/message_box.h"

namespace test {

// How QLabel decides: rich text when told so, or when left to guess and the text looks like it.
inline bool readsAsMarkup(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

struct ShownBox {
    QString title;
    QString text;
    bool markup;
};

class RealMessageBoxes final : public QObject {
  public:
    RealMessageBoxes() {
        ui::setMessageSink(nullptr);
        qApp->installEventFilter(this);
    }
    ~RealMessageBoxes() override { qApp->removeEventFilter(this); }

    std::vector<ShownBox> shown;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            shown.push_back({box->windowTitle(), label ? label->text() : QString(),
                             !label || readsAsMarkup(label)});
            QMetaObject::invokeMethod(
                box, [box] { box->done(0); }, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace test
