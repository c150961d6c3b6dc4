// A password's bytes in memory of their own, which nothing copies and which is wiped at the end.
#pragma once

#include <cstddef>
#include <string_view>

namespace netapi {

// One page of its own, locked out of swap and left out of core dumps where the system allows
// (a page that cannot be locked is still used), and wiped with a write the compiler must keep
// before it is given back. It holds up to capacity() bytes and a NUL after them.
class SecretBuffer {
  public:
    SecretBuffer();
    ~SecretBuffer();
    SecretBuffer(SecretBuffer&& other) noexcept;
    SecretBuffer& operator=(SecretBuffer&& other) noexcept;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {page_, size_}; }
    const char* c_str() const { return page_; }
    char* data() { return page_; }
    // Whether the page is kept out of swap.
    bool locked() const { return locked_; }

    // False, and nothing changed, when the text does not fit.
    bool assign(std::string_view text);
    // Takes the first size bytes written through data() as the content.
    void resize(std::size_t size);
    // Overwrites every byte; the buffer is empty afterwards.
    void wipe();

  private:
    void release();

    char* page_ = nullptr;
    std::size_t pageSize_ = 0;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    bool locked_ = false;
};

// Overwrites size bytes at data with a write the compiler must keep.
void wipeBytes(void* data, std::size_t size);

}  // namespace netapi
