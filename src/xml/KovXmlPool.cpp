/*
 * Hands out fixed-size slots. A freed slot is reused first; otherwise one is cut from the current
 * block, and a new block is taken when the current one cannot hold another slot. Each block begins
 * with a header that links it into m_blocks. Allocate and Free both run under the pool's spin
 * lock, and m_live counts the slots in use so that the last Free can give every block back.
 */
#include "KovXmlPool.h"

#include <new>

namespace kovxml {

namespace {

// Large enough that block bookkeeping is negligible, small enough that a tiny document does not pin
// much memory.
const size_t kBlockBytes = 64 * 1024;

}  // namespace

struct SlotPool::Block {
  Block* next;
};

void* SlotPool::Allocate() {
  Lock();
  void* slot = nullptr;
  if (m_free) {
    slot = m_free;
    m_free = m_free->next;
  } else {
    // On the first call both pointers are null, and the difference of 0 forces a new block.
    if (static_cast<size_t>(m_bumpEnd - m_bump) < m_slotSize) {
      // Rounding the header to max_align_t keeps the first slot aligned.
      const size_t header = Rounded(sizeof(Block), alignof(std::max_align_t));
      char* raw = static_cast<char*>(::operator new(kBlockBytes, std::nothrow));
      if (!raw) {
        // The lock is released before throwing, or every later call would spin for ever.
        Unlock();
        throw std::bad_alloc();
      }
      Block* block = reinterpret_cast<Block*>(raw);
      block->next = m_blocks;
      m_blocks = block;
      m_bump = raw + header;
      // Only whole slots count: with a 16-byte header and 48-byte slots, (65536-16)/48 gives 1365
      // slots, 65520 bytes, so the block ends exactly at its last slot.
      m_bumpEnd = raw + header + (kBlockBytes - header) / m_slotSize * m_slotSize;
    }
    slot = m_bump;
    m_bump += m_slotSize;
  }
  ++m_live;
  Unlock();
  return slot;
}

void SlotPool::Free(void* slot) {
  if (!slot) return;
  Lock();
  // The freed slot's own bytes hold the free-list link, which is why Rounded keeps slots at least
  // pointer-sized.
  FreeSlot* freed = static_cast<FreeSlot*>(slot);
  freed->next = m_free;
  m_free = freed;
  // At zero every slot is free, so the free list points only into the blocks being released and
  // has to be cleared with them.
  if (--m_live == 0) {
    Block* block = m_blocks;
    while (block) {
      Block* next = block->next;
      ::operator delete(block);
      block = next;
    }
    m_blocks = nullptr;
    m_bump = m_bumpEnd = nullptr;
    m_free = nullptr;
  }
  Unlock();
}

}  // namespace kovxml
