// How a message box shows its text: the user can select and copy it, and a line set apart as a
// command to type (one that starts with a blank) is never broken.
#pragma once

class QMessageBox;

namespace ui {

// Makes the text of box selectable with the mouse and the keyboard (Tab reaches it), and Ctrl+C
// copy the part selected in it, or else the whole text; widens the box so that each line starting
// with a blank fits on one line. Call once its text is set.
void showTextForCopying(QMessageBox& box);

}  // namespace ui
