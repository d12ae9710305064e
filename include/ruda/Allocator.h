// BumpPtrAllocator: an arena. Allocation bumps a pointer through slabs of
// memory that are freed only together (Reset or destruction); Deallocate
// does nothing. Fast for many small objects that die together, such as
// uniqued storage. Not thread-safe: callers that share one lock around it.
#ifndef RUDA_ALLOCATOR_H
#define RUDA_ALLOCATOR_H

#include "ruda/Compiler.h"
#include "ruda/SmallVector.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace ruda {

class RUDA_EXPORT BumpPtrAllocator {
public:
  /// Slabs start at `slabSize` bytes and double every 128 slabs; requests
  /// larger than `sizeThreshold` get a slab of their own.
  static constexpr size_t slabSize = 4096;
  static constexpr size_t sizeThreshold = slabSize;

  BumpPtrAllocator() = default;
  BumpPtrAllocator(BumpPtrAllocator &&other);
  BumpPtrAllocator &operator=(BumpPtrAllocator &&other);
  BumpPtrAllocator(const BumpPtrAllocator &) = delete;
  BumpPtrAllocator &operator=(const BumpPtrAllocator &) = delete;
  ~BumpPtrAllocator();

  /// `size` bytes aligned to `alignment` (a power of two). Never null.
  void *Allocate(size_t size, size_t alignment) {
    ruda_assert(alignment != 0 && (alignment & (alignment - 1)) == 0,
                "alignment is not a power of two");
    bytesAllocated += size;
    uintptr_t cur = reinterpret_cast<uintptr_t>(curPtr);
    uintptr_t aligned = (cur + alignment - 1) & ~(uintptr_t(alignment) - 1);
    if (curPtr && aligned + size <= reinterpret_cast<uintptr_t>(endPtr) && aligned >= cur) {
      curPtr = reinterpret_cast<char *>(aligned + size);
      return reinterpret_cast<void *>(aligned);
    }
    return allocateSlow(size, alignment);
  }
  /// Room for `num` objects of type T (not constructed).
  template <typename T>
  T *Allocate(size_t num = 1) {
    if (num > ~size_t(0) / sizeof(T))
      reportFatalInternalError("BumpPtrAllocator request too large", __FILE__, __LINE__);
    return static_cast<T *>(Allocate(num * sizeof(T), alignof(T)));
  }
  /// Memory is released only by Reset or destruction.
  void Deallocate(const void *, size_t, size_t = 1) {}

  /// Takes over `size` bytes at `memory`, which allocate_buffer gave with
  /// the alignment of std::max_align_t; they are freed with the arena, as a
  /// slab of their own.
  void Adopt(void *memory, size_t size) {
    bytesAllocated += size;
    customSlabs.push_back(Slab{memory, size, static_cast<char *>(memory) + size});
  }

  /// Frees everything except the first slab, which is kept for reuse.
  void Reset();

  /// The bytes held in slabs.
  size_t getTotalMemory() const;
  /// The bytes handed out (alignment padding not included).
  size_t getBytesAllocated() const { return bytesAllocated; }

  /// Calls `fn(begin, end)` for each slab's used region, oldest first (used by
  /// SpecificBumpPtrAllocator to destroy what it allocated).
  template <typename Fn>
  void forEachUsedRegion(Fn fn) const {
    for (size_t i = 0; i < slabs.size(); ++i) {
      char *begin = static_cast<char *>(slabs[i].memory);
      char *end = i + 1 == slabs.size() ? curPtr : slabs[i].usedEnd;
      fn(begin, end);
    }
    for (const Slab &slab : customSlabs)
      fn(static_cast<char *>(slab.memory), slab.usedEnd);
  }

private:
  struct Slab {
    void *memory;
    size_t size;
    char *usedEnd;  // for slabs no longer current
  };

  void *allocateSlow(size_t size, size_t alignment);
  void startNewSlab();
  static size_t computeSlabSize(size_t slabIndex);
  void releaseAll();

  char *curPtr = nullptr;
  char *endPtr = nullptr;
  SmallVector<Slab, 4> slabs;
  SmallVector<Slab, 0> customSlabs;
  size_t bytesAllocated = 0;
};

/// An arena for objects of one type T, whose destructors it runs on
/// DestroyAll (and on destruction).
template <typename T>
class SpecificBumpPtrAllocator {
public:
  SpecificBumpPtrAllocator() = default;
  SpecificBumpPtrAllocator(SpecificBumpPtrAllocator &&) = default;
  ~SpecificBumpPtrAllocator() { DestroyAll(); }

  /// Room for `num` objects (not constructed); each must be constructed
  /// before DestroyAll runs.
  T *Allocate(size_t num = 1) { return allocator.Allocate<T>(num); }

  void DestroyAll() {
    allocator.forEachUsedRegion([](char *begin, char *end) {
      uintptr_t p = (reinterpret_cast<uintptr_t>(begin) + alignof(T) - 1) & ~(alignof(T) - 1);
      for (; p + sizeof(T) <= reinterpret_cast<uintptr_t>(end); p += sizeof(T))
        reinterpret_cast<T *>(p)->~T();
    });
    allocator.Reset();
  }

private:
  BumpPtrAllocator allocator;
};

}  // namespace ruda

#endif  // RUDA_ALLOCATOR_H
