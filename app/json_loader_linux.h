// The report's JSON writer for the command line, loaded while the trace runs: it needs Qt Core,
// whose loading takes longer than a whole trace through a LAN, and text and CSV need no Qt.
#pragma once

#include <string>
#include <thread>

#include "trace/report_format.h"

namespace app {

// The module's symbol: a trace::JsonWriter.
inline constexpr const char* kJsonWriterSymbol = "ostrelleReportJson";

class JsonLoader {
  public:
    // Starts loading the module at path on a thread of its own.
    explicit JsonLoader(std::string path);
    ~JsonLoader();
    JsonLoader(const JsonLoader&) = delete;
    JsonLoader& operator=(const JsonLoader&) = delete;

    // Waits for the load: the writer, or nothing with why.
    trace::JsonWriter writer(std::string& why);

  private:
    // Set by the thread, which starts last.
    trace::JsonWriter writer_ = nullptr;
    std::string error_;
    std::thread thread_;
};

}  // namespace app
