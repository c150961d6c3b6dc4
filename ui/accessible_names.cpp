// Caption labels as buddies and accessible names.
#include "ui/accessible_names.h"

#include <QLabel>

namespace ui {

QString withoutAccessKeys(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

void labelWith(QWidget* control, QLabel* caption) {
    caption->setBuddy(control);
    // Set even where the buddy would name the control: a combo box takes it while it is empty,
    // its text otherwise, as screen readers on this desktop expect.
    if (!qobject_cast<QLabel*>(control))
        control->setAccessibleName(withoutAccessKeys(caption->text()));
}

}  // namespace ui
