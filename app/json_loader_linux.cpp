// dlopen on a thread; the module stays loaded until the program ends.
#include "app/json_loader_linux.h"

#include <dlfcn.h>

namespace app {

// Loads the module on a thread started by the constructor; writer() joins that thread before it
// reads writer_ and error_, so the two need no lock.
JsonLoader::JsonLoader(std::string path)
    : thread_([this, path = std::move(path)] {
          void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
          const void* symbol = module ? ::dlsym(module, kJsonWriterSymbol) : nullptr;
          if (symbol) {
              writer_ = *static_cast<const trace::JsonWriter*>(symbol);
          } else {
              const char* error = ::dlerror();
              error_ = error ? error : path + ": no JSON writer in it";
          }
      }) {}

JsonLoader::~JsonLoader() {
    // Needed when writer() was never called: destroying a joinable std::thread ends the program.
    if (thread_.joinable()) thread_.join();
}

trace::JsonWriter JsonLoader::writer(std::string& why) {
    if (thread_.joinable()) thread_.join();
    why = error_;
    return writer_;
}

}  // namespace app
