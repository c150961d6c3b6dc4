// Test double of the network parameters: the answer to give, and how often it was asked.
#pragma once

#include <optional>

#include "dns/network_params.h"

namespace test {

class FakeNetworkParams final : public dns::NetworkParams {
  public:
    std::optional<dns::NetworkParamsInfo> answer;  // nothing: the system has no parameters to give
    int queries = 0;

    std::optional<dns::NetworkParamsInfo> query() override {
        ++queries;
        return answer;
    }
};

}  // namespace test
