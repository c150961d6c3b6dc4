// The effective user's passwd entry and the kernel's host name.
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "accounts/system_names.h"

namespace accounts {

namespace {

void writeName(const char* name, std::span<char> buffer) {
    const std::size_t length = std::strlen(name);
    // The terminator needs a byte too: seven characters fit a buffer of 8, while eight leave it
    // untouched instead of cut short.
    if (length >= buffer.size()) return;
    std::memcpy(buffer.data(), name, length + 1);
}

}  // namespace

void PosixSystemNames::userName(std::span<char> buffer) {
    if (const passwd* entry = ::getpwuid(::geteuid())) writeName(entry->pw_name, buffer);
}

void PosixSystemNames::computerName(std::span<char> buffer) {
    char name[HOST_NAME_MAX + 1] = {};
    // The zeroed last byte, kept out of the size given, leaves even a truncated name terminated.
    if (::gethostname(name, sizeof name - 1) == 0) writeName(name, buffer);
}

}  // namespace accounts
