// The program's modal message box, as the logic sees it: text, title and icon.
#pragma once

#include <string>

namespace core {

enum class MessageIcon { None, Information, Warning };

// How the user dismissed a box: with its button, or with Escape or the window's close, which
// say "enough" where boxes come one after another.
enum class Dismissal { Button, Escape };

// The title every box carries unless it is given one of its own.
inline constexpr const char* kProgramTitle = "Ostrelle";

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // Blocks until the user dismisses the box. An empty title means the program's title.
    virtual Dismissal show(const std::string& text, const std::string& title, MessageIcon icon) = 0;
};

}  // namespace core
