// An anonymous mapping with mlock and MADV_DONTDUMP; explicit_bzero for every wipe.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "accounts/netapi/secret_buffer.h"

namespace netapi {

SecretBuffer::SecretBuffer() {
    pageSize_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* page =
        ::mmap(nullptr, pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) throw std::bad_alloc();
    page_ = static_cast<char*>(page);
    // One byte is held back for the NUL that resize() writes: a 4096-byte page holds 4095. A new
    // anonymous mapping is zero-filled, so c_str() is an empty string from the start.
    capacity_ = pageSize_ - 1;
    // Both may be refused (RLIMIT_MEMLOCK, an old kernel): the secret is still wiped.
    locked_ = ::mlock(page_, pageSize_) == 0;
    ::madvise(page_, pageSize_, MADV_DONTDUMP);
}

SecretBuffer::~SecretBuffer() { release(); }

// The source is left with a null page and zero capacity, so just one object ever unmaps the page.
SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : page_(std::exchange(other.page_, nullptr)),
      pageSize_(std::exchange(other.pageSize_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)),
      locked_(std::exchange(other.locked_, false)) {}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
    if (this != &other) {
        // The page held so far must be wiped and unmapped before its pointer is overwritten; the
        // self-check above keeps an object from releasing the page it is about to take.
        release();
        page_ = std::exchange(other.page_, nullptr);
        pageSize_ = std::exchange(other.pageSize_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

bool SecretBuffer::assign(std::string_view text) {
    if (text.size() > capacity_) return false;
    // Wiping first leaves no tail of a longer old secret behind a shorter new one. It also means
    // text must not point into this buffer.
    wipe();
    std::copy(text.begin(), text.end(), page_);
    resize(text.size());
    return true;
}

void SecretBuffer::resize(std::size_t size) {
    if (!page_) return;
    size_ = std::min(size, capacity_);
    page_[size_] = '\0';
}

void SecretBuffer::wipe() {
    if (!page_) return;
    // The whole page is wiped, not just size_ bytes, because callers can write through data()
    // before resize() records a length.
    wipeBytes(page_, pageSize_);
    size_ = 0;
}

void SecretBuffer::release() {
    if (!page_) return;
    // The wipe comes before munlock, since an unlocked page could be swapped out with the secret
    // still in it.
    wipe();
    if (locked_) ::munlock(page_, pageSize_);
    ::munmap(page_, pageSize_);
    page_ = nullptr;
}

void wipeBytes(void* data, std::size_t size) { ::explicit_bzero(data, size); }

}  // namespace netapi
