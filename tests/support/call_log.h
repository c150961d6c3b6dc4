// The calls a test double was asked for, in order, shared by the doubles of one test.
#pragma once

#include <string>
#include <vector>

namespace test {

using Log = std::vector<std::string>;

}  // namespace test
