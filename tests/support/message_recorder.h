// A message box stand-in for tests: records every box instead of blocking.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/message_sink.h"

namespace test {

struct RecordedMessage {
    std::string text;
    std::string title;  // as given; empty means the program's title
    core::MessageIcon icon;
};

class MessageRecorder final : public core::MessageSink {
  public:
    core::Dismissal show(const std::string& text, const std::string& title,
                         core::MessageIcon icon) override {
        messages.push_back({text, title, icon});
        if (during) during(text);
        return escapeAt && messages.size() == *escapeAt ? core::Dismissal::Escape
                                                        : core::Dismissal::Button;
    }
    std::vector<RecordedMessage> messages;
    // Runs while each box is up, as the user's actions while it waits to be dismissed would.
    std::function<void(const std::string& text)> during;
    // The box, counted from 1 over all recorded, that the user leaves with Escape; the others
    // with their button.
    std::optional<std::size_t> escapeAt;
};

}  // namespace test
