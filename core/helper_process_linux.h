// One of our helper programs, run with a socket on its standard input and a pipe on its output,
// and ended by its PID.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_channel.h"

namespace core {

class HelperProcess final : public ByteSource {
  public:
    enum class ErrorOutput { Discard, Inherit };
    // Own: in a process group of its own, so that a terminal's Ctrl+C reaches the program alone,
    // for it to handle; for a helper that ends by itself once its input closes.
    enum class Group { Program, Own };

    HelperProcess() = default;
    ~HelperProcess() override;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts argv (argv[0] is looked up in PATH when it has no slash); it inherits no descriptor
    // but its input and output and, if asked, standard error. On failure returns false and puts
    // into why the program and the reason.
    bool start(const std::vector<std::string>& argv, std::string& why,
               ErrorOutput errors = ErrorOutput::Discard, Group group = Group::Program);
    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; }

    // Sends one line; the newline is added. False when the helper no longer reads, or when the
    // text holds a line break of its own.
    bool writeLine(std::string_view line);

    int readFd() const override { return out_; }
    long readSome(char* buffer, std::size_t size) override;

    // Closes its input: a helper that reads it to the end exits by itself meanwhile.
    void closeInput();
    // Closes its input so that it can exit by itself within grace, then kills it by its PID;
    // always reaps it. Does nothing when it does not run.
    void end(std::chrono::milliseconds grace);

  private:
    int pid_ = -1;
    int in_ = -1;   // its standard input, our writing end
    int out_ = -1;  // its standard output, our reading end, non-blocking
};

}  // namespace core
