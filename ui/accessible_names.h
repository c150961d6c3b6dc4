// What a screen reader announces for a control that has a caption label beside it.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace ui {

// A caption as it reads: "&" marks the access key and "&&" stands for one ampersand.
QString withoutAccessKeys(const QString& caption);

// Makes caption the label of control: the caption becomes its buddy, which the accessibility
// tree shows as "labelled by", and a control that takes input takes the caption's text as its
// name. A value shown in a label keeps its own text as its name, so changes to it are announced.
void labelWith(QWidget* control, QLabel* caption);

}  // namespace ui
