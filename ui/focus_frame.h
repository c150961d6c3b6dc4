// A frame around the scrolled text or list that has the focus, wherever it is in the program:
// the style shows the focus in fields and on buttons, but in these only as a caret or a current
// item, and not at all in an empty list.
#pragma once

namespace ui {

// From now on, whichever scrolled text or list (outside popups) has the focus stands in a frame
// in the selection's colour. Call once the application exists; calls after the first do nothing.
void frameTheFocusedScrollArea();

}  // namespace ui
