// Connection: the connection state turned into yes/no answers and a summary in sentences.
#pragma once

#include <string>

#include "connection/connected_state.h"

namespace connection {

// Each function asks the source again; nothing is kept between calls.
class Connection {
  public:
    explicit Connection(ConnectedStateSource& source) : source_(source) {}

    // The four bit tests read the flag word whatever the result.
    bool IsLanConnection();
    bool IsModemConnection();
    bool IsProxyConnection();
    bool IsRasInstalled();
    // The result alone; the flag word is not looked at.
    bool IsOnline();
    // The summary, with CR LF after its first sentence; empty when no known bit is set; one
    // sentence that says so when the state could not be read whole.
    std::string DescribeConnection();

  private:
    bool flagSet(std::uint32_t bit);

    ConnectedStateSource& source_;
};

}  // namespace connection
