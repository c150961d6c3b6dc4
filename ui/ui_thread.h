// Handing work from another thread to the user-interface thread.
#pragma once

#include <functional>

namespace ui {

// Runs work on the user-interface thread, on a later turn of its event loop; callable from any
// thread while the application object exists.
void postToUiThread(std::function<void()> work);

}  // namespace ui
