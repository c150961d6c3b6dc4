// ostrelle-netapi: one named-computer operation through Samba's client library, then exit.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The library's header uses the fixed-width types without including their header.
#include <cstdint>
// clang-format off
#include <netapi.h>
// clang-format on

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "accounts/netapi/netapi_protocol.h"

namespace {

// The library reads only this file, and will not start without it.
constexpr const char* kSambaConfig = "/etc/samba/smb.conf";
constexpr int kPortWaitMs = 3000;

// The library prints to standard output: the protocol gets a descriptor of its own.
FILE* protocol = stdout;

void writeLine(const std::string& line) {
    std::fputs(line.c_str(), protocol);
    std::fputc('\n', protocol);
    std::fflush(protocol);
}

bool takeOverStandardOutput() {
    const int own = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (own < 0 || devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) return false;
    ::close(devNull);
    protocol = ::fdopen(own, "w");
    return protocol != nullptr;
}

// True when some address of the computer accepts a connection on port 445 within the bound.
bool portAnswers(const std::string& computer) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(computer.c_str(), "445", &hints, &found) != 0) return false;
    bool answers = false;
    for (const addrinfo* a = found; a && !answers; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) continue;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
            answers = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            answers = ::poll(&p, 1, kPortWaitMs) == 1 &&
                      ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        ::close(s);
    }
    ::freeaddrinfo(found);
    return answers;
}

// The user's Kerberos ticket cache, when there is one.
bool haveTicket() {
    if (const char* named = std::getenv("KRB5CCNAME"); named && *named) return true;
    struct stat info {};
    const std::string cache = "/tmp/krb5cc_" + std::to_string(::getuid());
    return ::stat(cache.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

NET_API_STATUS remoteTime(const std::string& computer) {
    std::uint8_t* buffer = nullptr;
    const NET_API_STATUS status = NetRemoteTOD(computer.c_str(), &buffer);
    if (buffer) {
        const auto* info = reinterpret_cast<const TIME_OF_DAY_INFO*>(buffer);
        if (status == 0) {
            accounts::TimeOfDayInfo tod{info->tod_elapsedt, info->tod_msecs,     info->tod_hours,
                                        info->tod_mins,     info->tod_secs,      info->tod_hunds,
                                        info->tod_timezone, info->tod_tinterval, info->tod_day,
                                        info->tod_month,    info->tod_year,      info->tod_weekday};
            writeLine(netapi::timeLine(tod));
        }
        NetApiBufferFree(buffer);
    }
    return status;
}

NET_API_STATUS userList(const std::string& computer) {
    // The names alone (level 0): a richer level makes the library ask the server once more for
    // every account. As large batches as the server will send: one round trip per entry made a
    // list of 500 ten times slower than the server allows.
    constexpr std::uint32_t kNamesOnly = 0;
    constexpr std::uint32_t kNormalAccounts = 2;           // FILTER_NORMAL_ACCOUNT
    constexpr std::uint32_t kAsMuchAsServed = 0xFFFFFFFF;  // MAX_PREFERRED_LENGTH
    std::uint32_t resume = 0;
    NET_API_STATUS status;
    do {
        std::uint8_t* buffer = nullptr;
        std::uint32_t read = 0, total = 0;
        status = NetUserEnum(computer.c_str(), kNamesOnly, kNormalAccounts, &buffer,
                             kAsMuchAsServed, &read, &total, &resume);
        if (buffer) {
            const auto* entries = reinterpret_cast<const USER_INFO_0*>(buffer);
            if (status == 0 || status == ERROR_MORE_DATA)
                for (std::uint32_t i = 0; i < read; ++i)
                    writeLine(netapi::userLine(entries[i].usri0_name ? entries[i].usri0_name : ""));
            NetApiBufferFree(buffer);
        }
    } while (status == ERROR_MORE_DATA);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (!takeOverStandardOutput()) return 1;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = netapi::parseArguments(args);
    if (!parsed) {
        writeLine(netapi::errorLine(netapi::kUsage));
        return 1;
    }
    std::string user, password;
    if (!std::getline(std::cin, user) || !std::getline(std::cin, password)) {
        writeLine(netapi::errorLine("no user name and password on standard input"));
        return 1;
    }
    struct stat info {};
    if (::stat(kSambaConfig, &info) != 0) {
        writeLine(netapi::errorLine(std::string("Samba's client library needs ") + kSambaConfig +
                                    ", which is missing; an empty file will do: sudo mkdir -p "
                                    "/etc/samba && sudo touch " +
                                    kSambaConfig));
        return 1;
    }
    if (!portAnswers(parsed->computer)) {
        writeLine(netapi::absentLine());
        return 0;
    }

    libnetapi_ctx* context = nullptr;
    if (libnetapi_init(&context) != 0 || !context) {
        writeLine(netapi::errorLine("Samba's client library could not start (is " +
                                    std::string(kSambaConfig) + " readable?)"));
        return 1;
    }
    // A user and password are always set: without them the library asks on the terminal.
    if (!user.empty()) {
        libnetapi_set_username(context, user.c_str());
        libnetapi_set_password(context, password.c_str());
    } else if (haveTicket()) {
        libnetapi_set_use_ccache(context);
        libnetapi_set_password(context, "");
    } else {
        libnetapi_set_username(context, "");
        libnetapi_set_password(context, "");
    }
    netapi::wipeSecret(password);

    const NET_API_STATUS status = parsed->operation == netapi::Operation::Time
                                      ? remoteTime(parsed->computer)
                                      : userList(parsed->computer);
    writeLine(netapi::statusLine(status));
    libnetapi_free(context);
    return 0;
}
