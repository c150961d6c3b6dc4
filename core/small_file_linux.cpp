// One open, checked as a regular file before anything is read from it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/small_file.h"

namespace core {

std::string readSmallFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // One byte past the limit tells a file of exactly the limit from a longer one, also
        // where the size is not known beforehand (the kernel's files report 0).
        text.resize(limit + 1);
        std::size_t done = 0;
        bool whole = false;  // the end was read, with no error before it
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            whole = n == 0;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(whole ? done : 0);
    }
    ::close(fd);
    return text;
}

}  // namespace core
