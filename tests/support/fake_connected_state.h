// A connection state source for tests: gives scripted answers in turn and counts the queries.
#pragma once

#include <vector>

#include "connection/connected_state.h"

namespace test {

class FakeConnectedState final : public connection::ConnectedStateSource {
  public:
    // Answered in turn; the last one again once all have been given.
    std::vector<connection::ConnectedState> answers{{0, 0}};
    int queries = 0;

    connection::ConnectedState query() override {
        const std::size_t i = std::min<std::size_t>(queries++, answers.size() - 1);
        return answers[i];
    }
};

}  // namespace test
