// The program's icon, the one artwork every window and the desktop show.
#pragma once

#include <QIcon>

namespace ui {

// Every size rendered from ui/ostrelle.svg at build time, kept in the program's resources.
QIcon programIcon();

}  // namespace ui
