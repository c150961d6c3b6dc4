// Host names of addresses, looked up away from the caller's thread, each within a bound.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "core/ip_address.h"

namespace core {

class NameLookups {
  public:
    using Answer = std::function<void(const std::string& name)>;
    virtual ~NameLookups() = default;
    // Starts looking up address's host name and returns at once. answer runs later, once, on the
    // caller's thread, with the name: only when one was found within bound and abandon() has not
    // been called since; otherwise it never runs.
    virtual void lookUp(const IpAddress& address, std::chrono::milliseconds bound,
                        Answer answer) = 0;
    // Gives up every lookup asked for so far: none of their answers runs.
    virtual void abandon() = 0;
    // Gets ready for the next lookups ahead of need, outside any trace, so that starting them
    // costs the caller no time.
    virtual void prepare() = 0;
    // The lookups whose answer may still come: not settled, abandoned or past their bound.
    virtual std::size_t pending() const = 0;
};

}  // namespace core
