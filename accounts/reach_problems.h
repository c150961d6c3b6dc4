// Why a named computer gave nothing, in the user's words and with the computer's name: the
// texts of the boxes that follow an empty time or an empty line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "accounts/netapi/netapi_protocol.h"

namespace accounts {

std::string absenceProblem(netapi::Absence why, const std::string& computer);
// The computer refused the user name given as well (the anonymous logon before it too).
std::string refusedLogonProblem(const std::string& computer, const std::string& user);
// The operation ran to its end with a failing status that is no refusal, after usersRead
// accounts.
std::string failedStatusProblem(netapi::Operation operation, std::uint32_t status,
                                std::size_t usersRead, const std::string& computer);
// It said it succeeded but gave no time of day that could be read.
std::string noTimeProblem(const std::string& computer);
std::string tooSlowProblem(const std::string& computer, std::chrono::milliseconds limit);
// The helper ended without its last line, or with one that cannot be read.
std::string noReadableEndProblem(const std::string& computer);

}  // namespace accounts
