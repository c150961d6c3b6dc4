// The small-file reader: whole regular files within the limit, nothing of anything else, and
// never a wait or a flood, whatever the path names.
#include "core/small_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The reader's answer, got in a child process that an alarm ends after 5 s and that may map
// 1 GiB more than it has mapped already (a sanitizer's shadow included): nothing when the reader
// hung, crashed or filled the memory.
std::optional<std::string> readInChild(const std::string& path, std::size_t limit) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t most = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1ul << 30);
        const rlimit memory{most, most};
        ::setrlimit(RLIMIT_AS, &memory);
        const std::string text = core::readSmallFile(path, limit);
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
            if (n <= 0) ::_exit(2);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// A reader's answer in a failure message: its size and its end, as a file may be large.
std::string shown(const std::optional<std::string>& text) {
    if (!text) return "no answer: hung, crashed or out of memory";
    const std::size_t tail = std::min<std::size_t>(text->size(), 24);
    return std::to_string(text->size()) + " bytes, ending \"" + text->substr(text->size() - tail) +
           "\"";
}

class SmallFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "ostrelle-small-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (int fd : open_) ::close(fd);
        fs::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::string file(const char* name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    int keepOpen(const std::string& file, int flags) {
        const int fd = ::open(file.c_str(), flags | O_CLOEXEC);
        EXPECT_GE(fd, 0) << file;
        open_.push_back(fd);
        return fd;
    }

    fs::path dir_;
    std::vector<int> open_;
};

TEST_F(SmallFileTest, RegularFileIsReadWholeOrNotAtAll) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    // login.defs padded so that the limit falls inside "UID_MAX 60000", after its "60".
    const std::string padding(core::kSmallFileLimit - 11, '#');
    const std::string cutDefs = padding + "\nUID_MAX 60000\n";
    const Case cases[] = {
        {"empty", "", 8, ""},
        {"within the limit", "one\ntwo\n", 8, "one\ntwo\n"},
        {"exactly the limit", "12345678", 8, "12345678"},
        {"one byte over the limit", "123456789", 8, ""},
        {"a number cut by the default limit", cutDefs, core::kSmallFileLimit, ""},
        {"the same file when the limit holds it", cutDefs, cutDefs.size(), cutDefs},
    };
    for (const Case& c : cases) {
        const auto got = readInChild(file("f", c.text), c.limit);
        EXPECT_TRUE(got == c.expected) << c.what << ": " << shown(got);
    }
}

// A FIFO holding a valid resolver line, with its writer still there or gone, reads as absent,
// at once, as do a device that never ends, a directory and a missing file.
TEST_F(SmallFileTest, AnythingButARegularFileReadsAsAbsentAtOnce) {
    const std::string line = "nameserver 10.0.0.1\n";
    const auto fifo = [&](const char* name) {
        EXPECT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
        return path(name);
    };
    const std::string withWriter = fifo("with-writer");
    // Read-write: a writer that never closes, and the open does not wait for a reader.
    ASSERT_EQ(::write(keepOpen(withWriter, O_RDWR), line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
    const std::string writerGone = fifo("writer-gone");
    keepOpen(writerGone, O_RDONLY | O_NONBLOCK);  // keeps what was written in the FIFO
    const int writer = ::open(writerGone.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(writer);
    fs::create_directory(path("dir"));

    for (const std::string& name :
         {withWriter, writerGone, std::string("/dev/zero"), path("dir"), path("missing")}) {
        const auto got = readInChild(name, core::kSmallFileLimit);
        EXPECT_TRUE(got == "") << name << ": " << shown(got);
    }
}

}  // namespace
