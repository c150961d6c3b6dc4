// The names of the nodes that answered a trace, added to their hop lines as they arrive.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/ip_address.h"

namespace core {
class NameLookups;
}  // namespace core

namespace trace {

// How long a hop's name may take to arrive.
inline constexpr std::chrono::milliseconds kHopNameBound{2000};

// The report's hop lines, numbered from 0 in the order the trace wrote them since it started.
class HopLines {
  public:
    virtual ~HopLines() = default;
    // The node of hop line `hop`, at address, is called name: hopNameText(name) goes to the end
    // of that line, provided it still reads as the trace wrote it (text the user typed into the
    // report is never overwritten), and the name to the trace's record.
    virtual void hopNamed(std::size_t hop, const core::IpAddress& address,
                          const std::string& name) = 0;
};

class HopNames {
  public:
    HopNames(core::NameLookups& lookups, HopLines& lines);
    // Gives up the lookups under way, so that no answer comes to a window that has gone.
    ~HopNames();
    HopNames(const HopNames&) = delete;
    HopNames& operator=(const HopNames&) = delete;

    bool shown() const { return shown_; }
    // On: looks up the names of the hops reported so far, and of every later one once asked
    // for. Off: gives up the lookups under way; names shown already stay in the report.
    void show(bool on);
    // Has the lookups ready ahead of need, when shown (the window calls it outside any trace).
    void prepare();
    // A new trace empties the report: the last trace's hops are forgotten, their lookups given up.
    void traceStarted();
    // Stop: the lookups under way are given up, and no more are started for the stopped trace's
    // hops unless the names are turned off and on again.
    void traceStopped();
    // The trace wrote the next hop line, for the node at address.
    void hopReported(const core::IpAddress& address);
    // Starts the lookups of the hops reported since the last call, when shown. The window calls
    // it when the trace lets it (once a frame, and at its end): a lookup thread woken between
    // two probes slows the next one.
    void lookUpNewHops();

  private:
    struct Hop {
        core::IpAddress address;
        bool asked = false;
    };
    void giveUp();

    core::NameLookups& lookups_;
    HopLines& lines_;
    bool shown_ = false;
    std::vector<Hop> hops_;
};

}  // namespace trace
