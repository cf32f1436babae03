// IdentityNumberMap: the storing archive's map from a class record or object (by address) to
// the number it received. Open addressing with linear probing in one flat table, so that a
// drawing of a million objects costs no allocation per object and one probe per lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace jww {

class IdentityNumberMap {
 public:
  // Makes sure that the next `count` insertions do not move the table, so that pointers
  // returned by TryEmplace stay valid across them.
  void ReserveForInsertions(size_t count) {
    if ((m_size + count) * 2 > m_slots.size()) Grow(m_size + count);
  }

  // The number stored for `key` and false, or a new entry holding 0 and true. `key` must not
  // be null. Call ReserveForInsertions first.
  std::pair<uint32_t*, bool> TryEmplace(const void* key) {
    for (size_t i = SlotOf(key);; i = (i + 1) & m_mask) {
      Slot& slot = m_slots[i];
      if (slot.key == key) return {&slot.number, false};
      if (slot.key == nullptr) {
        slot.key = key;
        ++m_size;
        return {&slot.number, true};
      }
    }
  }

  size_t size() const { return m_size; }

 private:
  struct Slot {
    const void* key = nullptr;
    uint32_t number = 0;
  };

  static constexpr size_t kInitialSlots = 1024;

  size_t SlotOf(const void* key) const {
    // Fibonacci hashing: addresses differ mostly in their middle bits.
    const uint64_t mixed =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15u;
    return static_cast<size_t>(mixed >> m_shift);
  }

  // Rebuilds the table with at least twice `entries` slots.
  void Grow(size_t entries) {
    size_t capacity = m_slots.empty() ? kInitialSlots : m_slots.size();
    while (capacity < entries * 2) capacity *= 2;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(capacity, Slot{});
    m_mask = capacity - 1;
    m_shift = 64;
    for (size_t c = capacity; c > 1; c >>= 1) --m_shift;
    for (const Slot& slot : old) {
      if (slot.key == nullptr) continue;
      size_t i = SlotOf(slot.key);
      while (m_slots[i].key != nullptr) i = (i + 1) & m_mask;
      m_slots[i] = slot;
    }
  }

  std::vector<Slot> m_slots;
  size_t m_size = 0;
  size_t m_mask = 0;
  int m_shift = 64;
};

}  // namespace jww
