// Test double of the library probe: the libraries installed and already loaded, and every call
// asked of it, in order.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dns/library_loader.h"

namespace test {

class FakeLibraryLoader final : public dns::LibraryLoader {
  public:
    std::map<std::string, std::set<std::string>> installed;  // library -> exports
    std::set<std::string> loaded;                            // already in the process
    std::vector<std::string> calls;

    Handle loadedLibrary(const std::string& name) override {
        calls.push_back("loaded " + name);
        return loaded.count(name) ? handleOf(name) : nullptr;
    }
    Handle loadLibrary(const std::string& name) override {
        calls.push_back("load " + name);
        return installed.count(name) ? handleOf(name) : nullptr;
    }
    bool exportsFunction(Handle library, const std::string& function) override {
        const std::string& name = *static_cast<const std::string*>(library);
        calls.push_back("exports " + name + " " + function);
        return installed[name].count(function) > 0;
    }
    void freeLibrary(Handle library) override {
        calls.push_back("free " + *static_cast<const std::string*>(library));
    }

  private:
    Handle handleOf(const std::string& name) {
        return const_cast<std::string*>(&*names_.insert(name).first);
    }
    std::set<std::string> names_;
};

}  // namespace test
