// libFuzzer target for the MX answer walk: any bytes as a received answer.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "dns/mx_answer.h"
#include "dns/mx_errors.h"

namespace {

// The result the walk promises after a parse, whatever the bytes were.
void checkResult(const dns::modMXQuery& s, bool failed) {
    const bool empty = s.MxRecordCount == 0;
    if (s.MxRecordCount < 0 || s.MxRecords.empty()) std::abort();
    if (empty && (s.MxRecords.size() != 1 || !s.BestMxServer.empty() ||
                  !(s.MxRecords[0] == dns::MxRecord{})))
        std::abort();
    if (failed && !empty) std::abort();
    if (!empty) {
        if (s.MxRecords.size() != static_cast<std::size_t>(s.MxRecordCount)) std::abort();
        for (std::size_t i = 1; i < s.MxRecords.size(); ++i)
            if (s.MxRecords[i - 1].Preference > s.MxRecords[i].Preference) std::abort();
        if (s.MxRecords[0].Server != s.BestMxServer) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> message(data, size);
    if (size < 8) return 0;  // QueryMx rejects these before the walk
    dns::modMXQuery state;
    int position = 12;
    std::uint16_t count = static_cast<std::uint16_t>(data[6] << 8 | data[7]);
    if (count == 0) return 0;
    bool failed = false;
    try {
        dns::ParseMxAnswers(state, message, position, count);
    } catch (const dns::OutOfRangeError&) {
        failed = true;
    } catch (const dns::MalformedAnswerError&) {
        failed = true;
    }
    checkResult(state, failed);
    return 0;
}
