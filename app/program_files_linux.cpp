// The running program's folder, as the kernel knows it.
#include "app/program_files_linux.h"

#include <unistd.h>

#include <filesystem>

namespace app {

// Starts from /proc/self/exe, so neither the working directory nor argv[0] matters, and prefers a
// file beside the program.
std::string programFile(const std::string& name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path here = self.parent_path();
    const std::filesystem::path beside = here / name;
    if (::access(beside.c_str(), F_OK) == 0) return beside.string();
    // From /usr/bin this gives /usr/libexec/ostrelle/name, returned without checking that it
    // exists.
    return (here.parent_path() / "libexec" / "ostrelle" / name).lexically_normal().string();
}

}  // namespace app
