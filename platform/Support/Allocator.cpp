// Slab management for BumpPtrAllocator.
#include "ruda/Allocator.h"

#include "ruda/MemAlloc.h"

namespace ruda {

// Manages the memory of an arena that hands out space by moving curPtr towards endPtr. The slow
// path either gives a large request its own block in customSlabs or opens a new slab at the back
// of slabs, which becomes the current one. Single allocations are not freed here; memory goes back
// through Reset, destruction or move assignment. Moving takes over both lists and empties the
// source, so a slab is released by one owner.
BumpPtrAllocator::BumpPtrAllocator(BumpPtrAllocator &&other)
    : curPtr(other.curPtr),
      endPtr(other.endPtr),
      slabs(std::move(other.slabs)),
      customSlabs(std::move(other.customSlabs)),
      bytesAllocated(other.bytesAllocated) {
  other.curPtr = other.endPtr = nullptr;
  other.slabs.clear();
  other.customSlabs.clear();
  other.bytesAllocated = 0;
}

BumpPtrAllocator &BumpPtrAllocator::operator=(BumpPtrAllocator &&other) {
  if (this == &other)
    return *this;
  // The target's own slabs must go first, as overwriting the lists would lose the pointers needed
  // to free them.
  releaseAll();
  curPtr = other.curPtr;
  endPtr = other.endPtr;
  slabs = std::move(other.slabs);
  customSlabs = std::move(other.customSlabs);
  bytesAllocated = other.bytesAllocated;
  other.curPtr = other.endPtr = nullptr;
  other.slabs.clear();
  other.customSlabs.clear();
  other.bytesAllocated = 0;
  return *this;
}

BumpPtrAllocator::~BumpPtrAllocator() {
  releaseAll();
}

void BumpPtrAllocator::releaseAll() {
  for (const Slab &slab : slabs)
    deallocate_buffer(slab.memory, slab.size, alignof(std::max_align_t));
  for (const Slab &slab : customSlabs)
    deallocate_buffer(slab.memory, slab.size, alignof(std::max_align_t));
  slabs.clear();
  customSlabs.clear();
  curPtr = endPtr = nullptr;
}

size_t BumpPtrAllocator::computeSlabSize(size_t slabIndex) {
  // Doubling every 128 slabs keeps the slab count logarithmic for huge arenas.
  size_t shift = slabIndex / 128;
  // Slabs 0 to 127 have the base size and 128 to 255 twice that; index 300 shifts by 2, giving
  // four times. The cap at 30 bounds the shift.
  return shift >= 30 ? (slabSize << 30) : (slabSize << shift);
}

void BumpPtrAllocator::startNewSlab() {
  // Notes where the used part of the old slab ends, before curPtr moves to the new one.
  if (!slabs.empty())
    slabs.back().usedEnd = curPtr;
  size_t size = computeSlabSize(slabs.size());
  void *memory = allocate_buffer(size, alignof(std::max_align_t));
  slabs.push_back(Slab{memory, size, nullptr});
  curPtr = static_cast<char *>(memory);
  endPtr = curPtr + size;
}

void *BumpPtrAllocator::allocateSlow(size_t size, size_t alignment) {
  // Reserves the worst-case padding: 100 bytes at alignment 16 ask for 115, enough wherever the
  // block starts. A sum that wraps ends up smaller than size.
  size_t paddedSize = size + alignment - 1;
  if (paddedSize < size)
    reportFatalInternalError("BumpPtrAllocator request too large", __FILE__, __LINE__);
  if (paddedSize > sizeThreshold) {
    // A slab of its own, so the current slab keeps its free space.
    void *memory = allocate_buffer(paddedSize, alignof(std::max_align_t));
    uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(memory) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    customSlabs.push_back(Slab{memory, paddedSize, reinterpret_cast<char *>(aligned + size)});
    return reinterpret_cast<void *>(aligned);
  }
  startNewSlab();
  // Rounds up to the alignment, which must be a power of two for the mask to work: 0x1009 at 16
  // becomes 0x1010.
  uintptr_t aligned =
      (reinterpret_cast<uintptr_t>(curPtr) + alignment - 1) & ~(uintptr_t(alignment) - 1);
  curPtr = reinterpret_cast<char *>(aligned + size);
  return reinterpret_cast<void *>(aligned);
}

// Frees everything except the first slab, which is rewound for reuse. Pointers handed out earlier
// must not be used afterwards.
void BumpPtrAllocator::Reset() {
  for (const Slab &slab : customSlabs)
    deallocate_buffer(slab.memory, slab.size, alignof(std::max_align_t));
  customSlabs.clear();
  bytesAllocated = 0;
  if (slabs.empty())
    return;
  for (size_t i = 1; i < slabs.size(); ++i)
    deallocate_buffer(slabs[i].memory, slabs[i].size, alignof(std::max_align_t));
  slabs.truncate(1);
  curPtr = static_cast<char *>(slabs[0].memory);
  endPtr = curPtr + slabs[0].size;
}

size_t BumpPtrAllocator::getTotalMemory() const {
  size_t total = 0;
  for (const Slab &slab : slabs)
    total += slab.size;
  for (const Slab &slab : customSlabs)
    total += slab.size;
  return total;
}

}  // namespace ruda
