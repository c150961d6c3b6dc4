// ostrelle-netapi: one named-computer operation through Samba's client library, then exit.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The library's header uses the fixed-width types without including their header.
#include <cstdint>
// clang-format off
#include <netapi.h>
// clang-format on

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/netapi/netapi_protocol.h"
#include "accounts/netapi/secret_buffer.h"

namespace {

// The library reads only this file, and will not start without it.
constexpr const char* kSambaConfig = "/etc/samba/smb.conf";
// Far larger than any Samba configuration, and a bound on what the library is given to read.
constexpr off_t kSambaConfigLimit = 1 << 20;
constexpr int kNameWaitMs = 5000;
constexpr int kPortWaitMs = 3000;
// What the library printed is read back to tell a refused logon from a peer that is no server.
constexpr std::size_t kLibraryOutputLimit = 64 * 1024;

FILE* protocol = stdout;
int libraryOutput = -1;

void writeLine(const std::string& line) {
    std::fputs(line.c_str(), protocol);
    std::fputc('\n', protocol);
    std::fflush(protocol);
}

// The library prints to standard output: the protocol gets a descriptor of its own, and what the
// library prints goes to memory, to be read once the operation is done.
bool takeOverStandardOutput() {
    const int own = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    libraryOutput = ::memfd_create("library-output", MFD_CLOEXEC);
    if (own < 0 || libraryOutput < 0 || ::dup2(libraryOutput, STDOUT_FILENO) < 0) return false;
    protocol = ::fdopen(own, "w");
    return protocol != nullptr;
}

std::string printedByTheLibrary() {
    std::fflush(stdout);
    std::string text(kLibraryOutputLimit, '\0');
    const ssize_t n = ::pread(libraryOutput, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

// The two input lines, read into the secret buffer and never into a stream's buffer; nothing
// when the input ends before them or they do not fit.
std::optional<netapi::CredentialLines> readCredentials(netapi::SecretBuffer& input) {
    std::size_t done = 0;
    for (;;) {
        if (auto lines = netapi::splitCredentialLines(std::string_view(input.data(), done))) {
            input.resize(done);
            return lines;
        }
        if (done == input.capacity()) return std::nullopt;
        const ssize_t n = ::read(STDIN_FILENO, input.data() + done, input.capacity() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
}

// The library reads its configuration whole, and would wait on a FIFO or read a device without
// end: only a regular file of a sane size is let through.
std::optional<std::string> sambaConfigProblem() {
    const std::string file(kSambaConfig);
    struct stat info {};
    if (::stat(kSambaConfig, &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return "Samba's client library needs " + file + ", which cannot be read (" +
                   std::strerror(errno) + ").";
        return "Samba's client library needs " + file +
               ", which is missing; an empty file will do: sudo mkdir -p /etc/samba && sudo "
               "touch " +
               file;
    }
    if (!S_ISREG(info.st_mode))
        return "Samba's client library needs " + file +
               " to be a regular file; this one is not, so it was not read.";
    if (info.st_size > kSambaConfigLimit)
        return "Samba's client library needs " + file +
               ", which is over 1 MiB, larger than any Samba configuration, so it was not read.";
    return std::nullopt;
}

// The computer's addresses, waiting for the resolver at most kNameWaitMs: a name whose DNS
// servers do not answer would hold the request for as long as the resolver keeps trying. The
// request outlives a wait that gives up, so it lives as long as the process. Null when there
// are none, with why.
addrinfo* resolve(const std::string& computer, netapi::Absence& why) {
    static addrinfo hints{};
    static gaicb request{};
    hints.ai_socktype = SOCK_STREAM;
    request = gaicb{};
    request.ar_name = computer.c_str();
    request.ar_service = "445";
    request.ar_request = &hints;
    gaicb* requests[] = {&request};
    why = netapi::Absence::NameUnanswered;
    if (::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) return nullptr;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(kNameWaitMs);
    while (::gai_error(&request) == EAI_INPROGRESS) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
        if (left.count() <= 0) return nullptr;
        const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                            static_cast<long>(left.count() % 1000000000)};
        ::gai_suspend(requests, 1, &wait);
    }
    const int error = ::gai_error(&request);
    // Any other error is the DNS servers' (no answer, a failure of theirs), not the name's.
    if (error == EAI_NONAME || error == EAI_NODATA || error == EAI_ADDRFAMILY)
        why = netapi::Absence::UnknownName;
    return error == 0 ? request.ar_result : nullptr;
}

// 0 when the address takes a connection on port 445 within the bound, else why not (an errno;
// ETIMEDOUT when nothing came back). A connection reset once taken was taken: a refused one
// says ECONNREFUSED.
int connectError(const addrinfo& a) {
    const int s = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return errno;
    int error = ::connect(s, a.ai_addr, a.ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        socklen_t length = sizeof error;
        if (::poll(&p, 1, kPortWaitMs) != 1)
            error = ETIMEDOUT;
        else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
    }
    ::close(s);
    return error == ECONNRESET ? 0 : error;
}

// Nothing when some address of the computer takes a connection on port 445; else why not. A
// refusal from any address says the computer is there and shares nothing.
std::optional<netapi::Absence> absence(const std::string& computer) {
    netapi::Absence why = netapi::Absence::UnknownName;
    addrinfo* found = resolve(computer, why);
    if (!found) return why;
    std::optional<netapi::Absence> absent = netapi::Absence::PortSilent;
    for (const addrinfo* a = found; a && absent; a = a->ai_next) {
        const int error = connectError(*a);
        if (error == 0) absent.reset();
        if (error == ECONNREFUSED) absent = netapi::Absence::PortClosed;
    }
    ::freeaddrinfo(found);
    return absent;
}

// The user's Kerberos ticket cache, when there is one.
bool haveTicket() {
    if (const char* named = std::getenv("KRB5CCNAME"); named && *named) return true;
    struct stat info {};
    const std::string cache = "/tmp/krb5cc_" + std::to_string(::getuid());
    return ::stat(cache.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The library's status type is a C enum that names success alone: its other values are taken
// as the integers they are at once.
std::uint32_t statusOf(NET_API_STATUS status) { return static_cast<std::uint32_t>(status); }

std::uint32_t remoteTime(const std::string& computer) {
    std::uint8_t* buffer = nullptr;
    const std::uint32_t status = statusOf(NetRemoteTOD(computer.c_str(), &buffer));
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

std::uint32_t userList(const std::string& computer) {
    // The names alone (level 0): a richer level makes the library ask the server once more for
    // every account. As large batches as the server will send: one round trip per entry made a
    // list of 500 ten times slower than the server allows.
    constexpr std::uint32_t kNamesOnly = 0;
    constexpr std::uint32_t kNormalAccounts = 2;           // FILTER_NORMAL_ACCOUNT
    constexpr std::uint32_t kAsMuchAsServed = 0xFFFFFFFF;  // MAX_PREFERRED_LENGTH
    std::uint32_t resume = 0;
    std::uint32_t status;
    do {
        std::uint8_t* buffer = nullptr;
        std::uint32_t read = 0, total = 0;
        status = statusOf(NetUserEnum(computer.c_str(), kNamesOnly, kNormalAccounts, &buffer,
                                      kAsMuchAsServed, &read, &total, &resume));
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
    // The password passes through this process: no core dump of it, and no other process of the
    // user may read its memory.
    ::prctl(PR_SET_DUMPABLE, 0);
    if (!takeOverStandardOutput()) return 1;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = netapi::parseArguments(args);
    if (!parsed) {
        writeLine(netapi::errorLine(netapi::kUsage));
        return 1;
    }
    netapi::SecretBuffer input;
    const std::optional<netapi::CredentialLines> lines = readCredentials(input);
    if (!lines) {
        writeLine(netapi::errorLine("no user name and password on standard input"));
        return 1;
    }
    if (const auto why = netapi::credentialsProblem(lines->user, lines->password)) {
        writeLine(netapi::errorLine(*why));
        return 1;
    }
    const std::string user(lines->user);
    // The password ends at its line's LF: made its NUL in place, so it is never copied here.
    input.data()[lines->password.data() - input.c_str() + lines->password.size()] = '\0';
    const char* password = lines->password.data();
    if (const auto why = sambaConfigProblem()) {
        writeLine(netapi::errorLine(*why));
        return 1;
    }
    if (const auto why = absence(parsed->computer)) {
        writeLine(netapi::absentLine(*why));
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
        libnetapi_set_password(context, password);
    } else if (haveTicket()) {
        libnetapi_set_use_ccache(context);
        libnetapi_set_password(context, "");
    } else {
        libnetapi_set_username(context, "");
        libnetapi_set_password(context, "");
    }
    input.wipe();

    const std::uint32_t status = parsed->operation == netapi::Operation::Time
                                     ? remoteTime(parsed->computer)
                                     : userList(parsed->computer);
    writeLine(netapi::statusLine(status, netapi::isRefusal(status, printedByTheLibrary())));
    libnetapi_free(context);
    return 0;
}
