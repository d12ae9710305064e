// Aligned allocation for the containers, aborting on exhaustion.
#include "ruda/MemAlloc.h"

#include <cstdlib>
#include <new>

namespace ruda {

// Allocates and frees raw buffers, choosing malloc or the aligned operator new by alignment. A
// size of zero becomes one, so a null result can only mean failure.
void *allocate_buffer(size_t size, size_t alignment) {
  void *result;
  if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
    result = ::operator new(size ? size : 1, std::align_val_t(alignment), std::nothrow);
  else
    result = std::malloc(size ? size : 1);
  if (!result)
    reportOutOfMemory(__FILE__, __LINE__);
  return result;
}

// The alignment must match the one given at allocation, since it alone selects the deallocator.
void deallocate_buffer(void *ptr, size_t, size_t alignment) {
  if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
    ::operator delete(ptr, std::align_val_t(alignment));
  else
    std::free(ptr);
}

}  // namespace ruda
