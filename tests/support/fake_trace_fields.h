// Test double of the main window's trace controls, recording what the trace writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "trace/trace_fields.h"

namespace test {

// The main window's trace controls. Once frozen (the test has just stopped the trace), every
// further call counts as a fault.
class FakeFields final : public trace::TraceFields {
  public:
    std::string host = "example.test";
    std::string t1, t2, t3 = "32", t4;
    std::vector<std::string> list1;
    std::vector<core::IpAddress> hops;  // the node of every hop line, in order
    std::function<void()> onYield;
    bool frozen = false;
    int touchedWhileFrozen = 0;

    std::string hostText() const override { return touch(), host; }
    std::string text1() const override { return touch(), t1; }
    void setText1(const std::string& text) override { touch(), t1 = text; }
    void setText2(const std::string& text) override { touch(), t2 = text; }
    std::string text3() const override { return touch(), t3; }
    void setText3(const std::string& text) override { touch(), t3 = text; }
    void setText4(const std::string& text) override { touch(), t4 = text; }
    void appendText4(const std::string& text) override { touch(), t4 += text; }
    void appendHopLine(const std::string& line, const core::IpAddress& address) override {
        touch(), t4 += line, hops.push_back(address);
    }
    void clearList1() override { touch(), list1.clear(); }
    void addList1(const std::string& item) override { touch(), list1.push_back(item); }
    void yield() override {
        touch();
        if (onYield) onYield();
    }

  private:
    void touch() const {
        if (frozen) ++const_cast<FakeFields*>(this)->touchedWhileFrozen;
    }
};

}  // namespace test
