// Registry values read for the DNS configuration, with the system's open/query/close protocol.
#pragma once

#include <cstdint>
#include <string>

namespace dns {

inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr std::uint32_t kKeyRead = 0x20019;

enum class RegistryRoot { LocalMachine };

class Registry {
  public:
    using Key = std::uintptr_t;
    virtual ~Registry() = default;
    // kErrorSuccess and an open key in key, or another status.
    virtual long openKey(RegistryRoot root, const std::string& subKey, std::uint32_t options,
                         std::uint32_t access, Key& key) = 0;
    // With data null: the value's size in bytes (its NUL included) in size. With a buffer of
    // size bytes: the value's bytes. kErrorSuccess or another status.
    virtual long queryValue(Key key, const std::string& valueName, std::uint32_t& type,
                            std::uint8_t* data, std::uint32_t& size) = 0;
    virtual void closeKey(Key key) = 0;
};

// Linux has no registry: every key is missing.
class AbsentRegistry final : public Registry {
  public:
    long openKey(RegistryRoot root, const std::string& subKey, std::uint32_t options,
                 std::uint32_t access, Key& key) override;
    long queryValue(Key key, const std::string& valueName, std::uint32_t& type, std::uint8_t* data,
                    std::uint32_t& size) override;
    void closeKey(Key key) override;
};

}  // namespace dns
