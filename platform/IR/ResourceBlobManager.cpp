// Resource blobs and the context's blob manager.
#include "kova/IR/BuiltinDialect.h"
#include "kova/IR/DialectResourceBlobManager.h"
#include "kova/IR/KovaContext.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace kova {

namespace {
// Gives the smallest power of two that is at least 8 and at least `align`: 0 and 4 give 8, 24
// gives 32.
size_t normaliseAlignment(size_t align) {
  size_t result = 8;
  while (result < align)
    result *= 2;
  return result;
}

void *allocateAligned(size_t size, size_t align) {
  // Rounds the size up to a multiple of `align`, as `aligned_alloc` expects: size 20 with
  // alignment 16 gives (20 + 15) / 16 * 16 = 32. Size 0 is raised to one full unit, so that a null
  // result can only mean that memory ran out.
  size_t rounded = (size + align - 1) / align * align;
  if (rounded == 0)
    rounded = align;
  void *ptr = std::aligned_alloc(align, rounded);
  if (!ptr)
    ruda::reportOutOfMemory(__FILE__, __LINE__);
  return ptr;
}
}  // namespace

AsmResourceBlob HeapAsmResourceBlob::allocate(size_t size, size_t align, bool dataIsMutable) {
  size_t storageAlign = normaliseAlignment(align);
  char *data = static_cast<char *>(allocateAligned(size, storageAlign));
  std::memset(data, 0, size);
  // The blob records the alignment the caller asked for, while the memory itself has the
  // normalised one. The deleter must remain `std::free`, the counterpart of `aligned_alloc`.
  return AsmResourceBlob(
      ArrayRef<char>(data, size), align, [](void *ptr, size_t, size_t) { std::free(ptr); },
      dataIsMutable);
}

AsmResourceBlob HeapAsmResourceBlob::allocateAndCopyWithAlign(ArrayRef<char> data, size_t align,
                                                              bool dataIsMutable) {
  AsmResourceBlob blob = allocate(data.size(), align, dataIsMutable);
  // The cast is valid even for a blob marked immutable, since the bytes were allocated just above
  // and nobody else has seen them. Empty data is skipped because its pointer may be null.
  if (!data.empty())
    std::memcpy(const_cast<char *>(blob.getData().data()), data.data(), data.size());
  return blob;
}

struct DialectResourceBlobManager::Impl {
  // Guards both containers below: shared for searching and walking, exclusive for `update` and
  // `insert`.
  std::shared_mutex mutex;
  // Entries never move (deque), so handles stay valid.
  std::deque<BlobEntry> entries;
  // Points into `entries`. No method removes an entry, so these pointers hold for the life of the
  // manager.
  std::unordered_map<std::string, BlobEntry *> byKey;
};

DialectResourceBlobManager::DialectResourceBlobManager() : impl(std::make_unique<Impl>()) {}
DialectResourceBlobManager::~DialectResourceBlobManager() = default;

DialectResourceBlobManager::BlobEntry *DialectResourceBlobManager::lookup(StringRef name) {
  std::shared_lock<std::shared_mutex> lock(impl->mutex);
  auto it = impl->byKey.find(name.str());
  return it == impl->byKey.end() ? nullptr : it->second;
}

const DialectResourceBlobManager::BlobEntry *DialectResourceBlobManager::lookup(
    StringRef name) const {
  return const_cast<DialectResourceBlobManager *>(this)->lookup(name);
}

// Replaces the blob inside the existing entry, so handles to that entry see the new data. An
// unknown name is ignored and creates nothing.
void DialectResourceBlobManager::update(StringRef name, AsmResourceBlob &&newBlob) {
  std::unique_lock<std::shared_mutex> lock(impl->mutex);
  auto it = impl->byKey.find(name.str());
  if (it != impl->byKey.end())
    it->second->blob = std::move(newBlob);
}

DialectResourceBlobManager::BlobEntry &DialectResourceBlobManager::insert(
    StringRef name, std::optional<AsmResourceBlob> blob) {
  // Keep the bytes aligned to the blob's alignment and to 8 bytes.
  if (blob) {
    // A blob with alignment 4 at address 0x1004 still needs 8, and 0x1004 % 8 is 4, so it is
    // copied. This happens before the lock is taken, so a large copy does not hold up other
    // threads.
    size_t required = normaliseAlignment(blob->getDataAlignment());
    uintptr_t address = reinterpret_cast<uintptr_t>(blob->getData().data());
    if (address % required != 0)
      blob = HeapAsmResourceBlob::allocateAndCopyWithAlign(
          blob->getData(), blob->getDataAlignment(), blob->isMutable());
  }
  std::unique_lock<std::shared_mutex> lock(impl->mutex);
  std::string key = name.str();
  if (impl->byKey.count(key)) {
    // Counts from 0 on every insertion: with `w` and `w_0` taken, the new entry becomes `w_1`. The
    // exclusive lock is held from the search to the `emplace`, so the free name cannot be taken in
    // between.
    for (unsigned counter = 0;; ++counter) {
      std::string candidate = key;
      candidate += '_';
      candidate += std::to_string(counter);
      if (!impl->byKey.count(candidate)) {
        key = std::move(candidate);
        break;
      }
    }
  }
  BlobEntry &entry = impl->entries.emplace_back();
  // Must precede the `emplace` below, which moves `key` away.
  entry.key = key;
  entry.blob = std::move(blob);
  impl->byKey.emplace(std::move(key), &entry);
  return entry;
}

// Visits the entries in insertion order. `fn` runs under the shared lock, so it must not call
// `insert` or `update` on this manager, which would wait for that same lock.
void DialectResourceBlobManager::forEach(ruda::function_ref<void(BlobEntry &)> fn) {
  std::shared_lock<std::shared_mutex> lock(impl->mutex);
  for (BlobEntry &entry : impl->entries)
    fn(entry);
}

ResourceBlobManagerDialectInterface &DenseResourceElementsHandle::getManagerInterface(
    KovaContext *context) {
  return context->getOrLoadDialect<BuiltinDialect>()->getBlobManagerInterface();
}

// Out of line: GCC cannot tell, where this is inlined into callers, that an
// empty optional is never moved from, and warns of uninitialised bytes.
DenseResourceElementsHandle ResourceBlobManagerDialectInterface::insert(
    StringRef key, std::optional<AsmResourceBlob> blob) {
  // The entry's key may differ from `key` if that was taken, so read the final name from the
  // returned handle's entry.
  return DenseResourceElementsHandle(&manager->insert(key, std::move(blob)), dialect);
}

}  // namespace kova
