// Raw memory for the containers: allocation that honours an alignment and
// stops the process when memory is exhausted (the platform has no
// exceptions to report it with).
#ifndef RUDA_MEMALLOC_H
#define RUDA_MEMALLOC_H

#include "ruda/Compiler.h"

#include <cstddef>

namespace ruda {

/// `size` bytes aligned to `alignment`; never null.
RUDA_EXPORT void *allocate_buffer(size_t size, size_t alignment);
/// Frees memory from allocate_buffer (with the same alignment).
RUDA_EXPORT void deallocate_buffer(void *ptr, size_t size, size_t alignment);

}  // namespace ruda

#endif  // RUDA_MEMALLOC_H
