// Where the program's own files are: its helpers and modules beside it in the build, in
// libexec/ostrelle once installed.
#pragma once

#include <string>

namespace app {

// name beside the running program when it is there, else in ../libexec/ostrelle/ from it.
std::string programFile(const std::string& name);

}  // namespace app
