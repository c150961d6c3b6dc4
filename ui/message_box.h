// The program's modal message box, replaceable by a recorder in tests.
#pragma once

#include "core/message_sink.h"

namespace ui {

// The sink every window uses. It forwards to the real box, or to the sink set below.
core::MessageSink& messageSink();

// Sends every box to sink instead (nullptr restores the real box).
void setMessageSink(core::MessageSink* sink);

}  // namespace ui
