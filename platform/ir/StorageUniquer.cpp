// The uniquing tables behind types and attributes. Each storage kind (the
// TypeID of a type or attribute class) has its own table, split into shards
// by hash; a lookup takes the shared lock of one shard, an insertion its
// exclusive lock, so threads creating types and attributes contend only
// when they hit the same shard at the same moment. Kinds are found through a
// lock-free open-addressing map from TypeID to table.
#include "kova/IR/StorageUniquer.h"

#include "ruda/Allocator.h"
#include "ruda/Compiler.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace kova {
namespace detail {

struct StorageAllocatorImpl {
  ruda::BumpPtrAllocator allocator;
};

namespace {
constexpr unsigned kNumShardBits = 4;
constexpr unsigned kNumShards = 1u << kNumShardBits;
constexpr size_t kMaxKinds = 4096;

/// One shard: an open-addressing table of (hash fragment, storage).
struct Shard {
  std::shared_mutex mutex;
  std::vector<uint32_t> hashes;
  std::vector<StorageUniquer::BaseStorage *> storages; // null: empty slot
  size_t count = 0;
  StorageAllocatorImpl allocator;

  StorageUniquer::BaseStorage *find(uint32_t hash,
                                    ruda::function_ref<bool(const StorageUniquer::BaseStorage *)> isEqual) const {
    if (storages.empty())
      return nullptr;
    size_t mask = storages.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      StorageUniquer::BaseStorage *s = storages[i];
      if (!s)
        return nullptr;
      if (hashes[i] == hash && isEqual(s))
        return s;
    }
  }
  void insertNew(uint32_t hash, StorageUniquer::BaseStorage *storage) {
    if ((count + 1) * 4 > storages.size() * 3)
      grow();
    size_t mask = storages.size() - 1;
    size_t i = hash & mask;
    while (storages[i])
      i = (i + 1) & mask;
    storages[i] = storage;
    hashes[i] = hash;
    ++count;
  }
  void grow() {
    size_t newSize = storages.empty() ? 16 : storages.size() * 2;
    std::vector<uint32_t> oldHashes(newSize);
    std::vector<StorageUniquer::BaseStorage *> oldStorages(newSize, nullptr);
    oldHashes.swap(hashes);
    oldStorages.swap(storages);
    size_t mask = newSize - 1;
    for (size_t j = 0; j < oldStorages.size(); ++j) {
      if (!oldStorages[j])
        continue;
      size_t i = oldHashes[j] & mask;
      while (storages[i])
        i = (i + 1) & mask;
      storages[i] = oldStorages[j];
      hashes[i] = oldHashes[j];
    }
  }
};

struct KindTable {
  std::array<Shard, kNumShards> shards;
};

/// Folds a full hash into the fragment kept in the table (low bits pick the
/// slot) and the shard index (high bits).
inline uint32_t fragmentOf(size_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
inline unsigned shardOf(size_t hash) { return static_cast<unsigned>(hash >> (64 - kNumShardBits)); }
} // namespace

struct StorageUniquerImpl {
  std::atomic<bool> threadingDisabled{false};

  // TypeID -> kind table, lock-free for readers.
  std::array<std::atomic<const void *>, kMaxKinds> kindKeys{};
  std::array<std::atomic<KindTable *>, kMaxKinds> kindTables{};
  std::mutex kindCreationMutex;
  std::vector<std::unique_ptr<KindTable>> ownedKinds;

  // Singletons: TypeID -> storage (registered before use).
  std::shared_mutex singletonMutex;
  std::vector<std::pair<const void *, StorageUniquer::BaseStorage *>> singletons;
  StorageAllocatorImpl singletonAllocator;

  static size_t slotOf(const void *key) {
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    return static_cast<size_t>((v >> 3) * 0x9E3779B97F4A7C15ull >> 52) & (kMaxKinds - 1);
  }

  KindTable &getKind(TypeID id) {
    const void *key = id.getAsOpaquePointer();
    size_t slot = slotOf(key);
    for (size_t probes = 0; probes < kMaxKinds; ++probes, slot = (slot + 1) & (kMaxKinds - 1)) {
      const void *existing = kindKeys[slot].load(std::memory_order_acquire);
      if (existing == key) {
        KindTable *table = kindTables[slot].load(std::memory_order_acquire);
        if (table)
          return *table;
        // Another thread is publishing this kind; take the creation lock
        // to wait for it.
        std::lock_guard<std::mutex> lock(kindCreationMutex);
        return *kindTables[slot].load(std::memory_order_acquire);
      }
      if (existing == nullptr) {
        std::lock_guard<std::mutex> lock(kindCreationMutex);
        existing = kindKeys[slot].load(std::memory_order_acquire);
        if (existing == nullptr) {
          ownedKinds.push_back(std::make_unique<KindTable>());
          KindTable *table = ownedKinds.back().get();
          kindTables[slot].store(table, std::memory_order_release);
          kindKeys[slot].store(key, std::memory_order_release);
          return *table;
        }
        if (existing == key)
          return *kindTables[slot].load(std::memory_order_acquire);
      }
    }
    ruda_unreachable("too many storage kinds in one context");
  }
};

} // namespace detail

void *StorageUniquer::StorageAllocator::allocate(size_t size, size_t alignment) {
  return impl->allocator.Allocate(size, alignment);
}

StorageUniquer::StorageUniquer() : impl(std::make_unique<detail::StorageUniquerImpl>()) {}
StorageUniquer::~StorageUniquer() = default;

void StorageUniquer::disableMultithreading(bool disable) {
  impl->threadingDisabled.store(disable, std::memory_order_relaxed);
}

StorageUniquer::BaseStorage *StorageUniquer::getParametricImpl(
    TypeID id, size_t hashValue, ruda::function_ref<bool(const BaseStorage *)> isEqual,
    ruda::function_ref<BaseStorage *(StorageAllocator &)> ctorFn) {
  // Mix the kind into the hash so that shards of different kinds with
  // similar keys spread the same way.
  size_t hash = static_cast<size_t>(ruda::hashing::detail::combine(
      hashValue, reinterpret_cast<uintptr_t>(id.getAsOpaquePointer())));
  uint32_t fragment = detail::fragmentOf(hash);
  detail::Shard &shard = impl->getKind(id).shards[detail::shardOf(hash)];

  if (impl->threadingDisabled.load(std::memory_order_relaxed)) {
    if (BaseStorage *existing = shard.find(fragment, isEqual))
      return existing;
    StorageAllocator allocator(&shard.allocator);
    BaseStorage *storage = ctorFn(allocator);
    shard.insertNew(fragment, storage);
    return storage;
  }

  {
    std::shared_lock<std::shared_mutex> lock(shard.mutex);
    if (BaseStorage *existing = shard.find(fragment, isEqual))
      return existing;
  }
  std::unique_lock<std::shared_mutex> lock(shard.mutex);
  if (BaseStorage *existing = shard.find(fragment, isEqual))
    return existing;
  StorageAllocator allocator(&shard.allocator);
  BaseStorage *storage = ctorFn(allocator);
  shard.insertNew(fragment, storage);
  return storage;
}

void StorageUniquer::registerSingletonImpl(
    TypeID id, ruda::function_ref<BaseStorage *(StorageAllocator &)> ctorFn) {
  std::unique_lock<std::shared_mutex> lock(impl->singletonMutex);
  for (auto &entry : impl->singletons)
    if (entry.first == id.getAsOpaquePointer())
      return;
  StorageAllocator allocator(&impl->singletonAllocator);
  impl->singletons.emplace_back(id.getAsOpaquePointer(), ctorFn(allocator));
}

StorageUniquer::BaseStorage *StorageUniquer::getSingletonImpl(TypeID id) {
  std::shared_lock<std::shared_mutex> lock(impl->singletonMutex);
  for (auto &entry : impl->singletons)
    if (entry.first == id.getAsOpaquePointer())
      return entry.second;
  ruda_unreachable("singleton storage of an unregistered class");
}

bool StorageUniquer::isSingletonStorageInitialized(TypeID id) {
  std::shared_lock<std::shared_mutex> lock(impl->singletonMutex);
  for (auto &entry : impl->singletons)
    if (entry.first == id.getAsOpaquePointer())
      return true;
  return false;
}

size_t StorageUniquer::getNumParametricStorages() const {
  size_t total = 0;
  for (size_t i = 0; i < detail::kMaxKinds; ++i) {
    detail::KindTable *table = impl->kindTables[i].load(std::memory_order_acquire);
    if (!table)
      continue;
    for (detail::Shard &shard : table->shards) {
      std::shared_lock<std::shared_mutex> lock(shard.mutex);
      total += shard.count;
    }
  }
  return total;
}

} // namespace kova
