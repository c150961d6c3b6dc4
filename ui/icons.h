// The windows' own icons, drawn at start so no image files need shipping.
#pragma once

#include <QIcon>

namespace ui {

// Hops joined by a path: the main window's icon.
QIcon routeIcon();

// A lettered disc: the icon of the explanatory About window.
QIcon aboutIcon();

}  // namespace ui
