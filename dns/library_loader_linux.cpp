// The library probe over the dynamic linker.
#include <dlfcn.h>

#include "dns/library_loader.h"

namespace dns {

LibraryLoader::Handle DynamicLibraryLoader::loadedLibrary(const std::string& name) {
    void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD still counts a reference; give it back at once. The library stays loaded
    // (it was before), so the handle stays valid for dlsym.
    if (handle) ::dlclose(handle);
    return handle;
}

LibraryLoader::Handle DynamicLibraryLoader::loadLibrary(const std::string& name) {
    return ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

bool DynamicLibraryLoader::exportsFunction(Handle library, const std::string& function) {
    ::dlerror();
    return ::dlsym(library, function.c_str()) != nullptr;
}

void DynamicLibraryLoader::freeLibrary(Handle library) { ::dlclose(library); }

}  // namespace dns
