// Which events are the user's input: keys, mouse buttons, the wheel, touch, input methods.
#pragma once

#include <QEvent>

namespace ui {

bool isUserInput(QEvent::Type type);

}  // namespace ui
