// A growable block of bytes whose new bytes are left unset: a buffer that a read fills right
// after it grows need not be cleared first (for a read block of a quarter megabyte, clearing
// it costs more than reading a small drawing into it).
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace jww {

// The standard allocator, except that elements made without a value are left unset.
template <typename T>
class UnsetOnGrowthAllocator : public std::allocator<T> {
 public:
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UnsetOnGrowthAllocator<U>;
  };

  UnsetOnGrowthAllocator() noexcept = default;
  template <typename U>
  UnsetOnGrowthAllocator(const UnsetOnGrowthAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using ByteBuffer = std::vector<char, UnsetOnGrowthAllocator<char>>;

}  // namespace jww
