// The explanatory text of the About window.
#pragma once

namespace trace {

extern const char* const kAboutTraceRouteText;

}  // namespace trace
