// Finding a system library and the functions it exports.
#pragma once

#include <string>

namespace dns {

class LibraryLoader {
  public:
    using Handle = void*;
    virtual ~LibraryLoader() = default;
    // The library when it is already loaded in the process, else null. Nothing is loaded.
    virtual Handle loadedLibrary(const std::string& name) = 0;
    // Loads the library: its handle, or null when it cannot be loaded.
    virtual Handle loadLibrary(const std::string& name) = 0;
    // True exactly when the library exports the function.
    virtual bool exportsFunction(Handle library, const std::string& function) = 0;
    // Releases a handle that loadLibrary returned.
    virtual void freeLibrary(Handle library) = 0;
};

// The dynamic linker's view (dlopen, dlsym, dlclose).
class DynamicLibraryLoader final : public LibraryLoader {
  public:
    Handle loadedLibrary(const std::string& name) override;
    Handle loadLibrary(const std::string& name) override;
    bool exportsFunction(Handle library, const std::string& function) override;
    void freeLibrary(Handle library) override;
};

}  // namespace dns
