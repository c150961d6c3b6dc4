// Painting done once ahead of need. What a control draws for the first time costs several times
// what it costs again: a style's panels are drawn once and kept, a font's glyphs are rendered
// once and kept. A window has these drawn while it sits idle, so its first use does not pay.
#pragma once

class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {

// Renders the printable ASCII characters in the widget's font, as its text will be drawn.
void warmGlyphs(const QWidget* widget);

// Draws the button, into nothing, in each state a click takes it through: pressed, released with
// the focus, disabled and enabled again, under the mouse or not.
void warmButtonStates(const QPushButton* button);

// Draws the edit's panel, into nothing, in the active window and not, with the focus and without:
// a style that keeps panels (ui::keepPanels) then only copies them.
void warmLineEditPanels(const QLineEdit* edit);

}  // namespace ui
