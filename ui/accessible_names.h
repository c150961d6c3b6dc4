// What a screen reader announces for a control that has a caption label beside it.
#pragma once

class QLabel;
class QWidget;

namespace ui {

// Makes caption the label of control: the caption becomes its buddy, which the accessibility
// tree shows as "labelled by", and a control that takes input takes the caption's text as its
// name. A value shown in a label keeps its own text as its name, so changes to it are announced.
void labelWith(QWidget* control, QLabel* caption);

}  // namespace ui
