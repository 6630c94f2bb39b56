#pragma once
// Storage for the nodes and attributes of the XML tree. A loaded document is hundreds of thousands of
// equally sized objects; carving them from large blocks saves a general heap allocation each.

#include <atomic>
#include <cstddef>

namespace kovxml {

// Fixed-size slots carved from blocks, recycled through a free list. The blocks are given back when the
// last slot is freed, so a pool holds memory only while some tree is alive. A spin lock keeps it sound if
// trees are ever built or freed on more than one thread; uncontended it costs one atomic exchange.
class SlotPool {
 public:
  // Constant-initialised, so a pool is usable by any static object whatever the construction order.
  // Slots keep the alignment of the type they hold, and no more, so that no slot carries padding.
  constexpr SlotPool(size_t slotSize, size_t alignment) : m_slotSize(Rounded(slotSize, alignment)) {}
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  void* Allocate();
  void Free(void* slot);
  size_t SlotSize() const { return m_slotSize; }

 private:
  struct Block;

  static constexpr size_t Rounded(size_t size, size_t alignment) {
    if (alignment < alignof(void*)) alignment = alignof(void*);
    return ((size < sizeof(void*) ? sizeof(void*) : size) + alignment - 1) / alignment * alignment;
  }
  struct FreeSlot {
    FreeSlot* next;
  };

  void Lock() {
    while (m_busy.exchange(true, std::memory_order_acquire)) {
    }
  }
  void Unlock() { m_busy.store(false, std::memory_order_release); }

  const size_t m_slotSize;
  std::atomic<bool> m_busy{false};
  Block* m_blocks = nullptr;
  char* m_bump = nullptr;
  char* m_bumpEnd = nullptr;
  FreeSlot* m_free = nullptr;
  size_t m_live = 0;
};

}  // namespace kovxml
