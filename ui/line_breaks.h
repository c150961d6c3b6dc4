// The program's line break, CR LF, and the single line break of the text widgets.
#pragma once

#include <QString>
#include <string>

namespace ui {

// A text of the program as a text widget shows it.
QString toDisplay(const std::string& text);

// What a text widget holds, with its line breaks as CR LF again.
std::string fromDisplay(const QString& text);

}  // namespace ui
