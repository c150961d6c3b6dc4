// Looking up the answer tables.
#include "trace/probe/answer_table.h"

namespace probe {

std::span<const AnswerRule> answerRules(core::IpFamily family) {
    if (family == core::IpFamily::V6) return kIcmp6Rules;
    return kIcmpRules;
}

std::optional<AnswerKind> answerKind(core::IpFamily family, std::uint8_t type, std::uint8_t code) {
    for (const AnswerRule& rule : answerRules(family)) {
        if (rule.type == type && (!rule.code || *rule.code == code)) return rule.kind;
    }
    return std::nullopt;
}

std::uint32_t mtuField(core::IpFamily family, std::span<const std::uint8_t> header) {
    const auto at = [&header](std::size_t i) { return static_cast<std::uint32_t>(header[i]); };
    if (family == core::IpFamily::V6) return at(4) << 24 | at(5) << 16 | at(6) << 8 | at(7);
    return at(6) << 8 | at(7);
}

}  // namespace probe
