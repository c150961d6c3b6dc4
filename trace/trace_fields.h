// The controls of the main window that a route trace reads and writes.
#pragma once

#include <string>

#include "core/ip_address.h"

namespace trace {

// Texts use CR LF as the line break, as the report is defined; the window maps it.
class TraceFields {
  public:
    virtual ~TraceFields() = default;
    virtual std::string hostText() const = 0;  // Combo1
    virtual std::string text1() const = 0;
    virtual void setText1(const std::string& text) = 0;
    virtual void setText2(const std::string& text) = 0;
    virtual std::string text3() const = 0;
    virtual void setText3(const std::string& text) = 0;
    virtual void setText4(const std::string& text) = 0;
    // Adds to the end of the report, keeping whatever it holds, user edits included.
    virtual void appendText4(const std::string& text) = 0;
    // Adds one hop's line as appendText4 does; address is the node that answered.
    virtual void appendHopLine(const std::string& line, const core::IpAddress& address) = 0;
    virtual void clearList1() = 0;
    virtual void addList1(const std::string& item) = 0;
    // Lets the window repaint and handle input between probes.
    virtual void yield() = 0;
};

}  // namespace trace
