// Processes that tests start: run to completion, or spoken to line by line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testnet {

// Runs argv (no shell) to completion. Returns its exit status, or -1 when it could not start
// or was killed by a signal; output receives its standard output and error when given.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr);
// The same with its standard output and error kept apart.
int runCommand(const std::vector<std::string>& argv, std::string* output, std::string* errors);

bool runningAsRoot();
int processId();

// A child process with pipes on its standard input, output and error. The destructor kills
// it (by its PID) and reaps it when it is still running.
class LineProcess {
  public:
    explicit LineProcess(const std::vector<std::string>& argv);  // throws std::runtime_error
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;
    ~LineProcess();

    int pid() const { return pid_; }
    // False when the child no longer reads.
    bool writeLine(const std::string& line);
    // The next line of standard output without its line break; nothing on time-out or end.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Whatever the child has written to standard error so far.
    std::string errorOutput();
    void closeInput();
    // Stops the child where it is and lets it go on, as a machine under load may.
    void pause();
    void resume();
    // The exit status once the child has exited within timeout; -1 for a signal.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);

  private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

}  // namespace testnet
