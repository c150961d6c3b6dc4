// A message sink for the runners: a box would wait for a click that never comes, so its text
// goes to standard error instead.
#pragma once

#include <cstdio>
#include <string>

#include "core/message_sink.h"

namespace bench {

class PrintedMessages final : public core::MessageSink {
  public:
    core::Dismissal show(const std::string& text, const std::string& title,
                         core::MessageIcon) override {
        std::fprintf(stderr, "message box \"%s\": %s\n",
                     (title.empty() ? core::kProgramTitle : title.c_str()), text.c_str());
        return core::Dismissal::Button;
    }
};

}  // namespace bench
