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
#include <vector>

namespace kova {
namespace detail {

struct StorageAllocatorImpl {
  ruda::BumpPtrAllocator allocator;
};

namespace {
constexpr unsigned kNumShardBits = 6;
constexpr unsigned kNumShards = 1u << kNumShardBits;
constexpr size_t kMaxKinds = 4096;

using BaseStorage = StorageUniquer::BaseStorage;

/// An open-addressing table of (hash fragment, storage). Readers probe it
/// without locks: a slot's fragment is written before its storage pointer
/// is published (release), and a table never shrinks or changes a filled
/// slot. Growing publishes a new table; the old one stays readable. The
/// fragment sits next to the pointer so that a probe touches one cache line.
struct Table {
  struct Slot {
    std::atomic<BaseStorage *> storage{nullptr};
    uint32_t hash = 0;
  };
  explicit Table(size_t capacity) : capacity(capacity), slots(new Slot[capacity]) {}
  size_t capacity;
  std::unique_ptr<Slot[]> slots;

  BaseStorage *find(uint32_t hash, ruda::function_ref<bool(const BaseStorage *)> isEqual) const {
    size_t mask = capacity - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      BaseStorage *s = slots[i].storage.load(std::memory_order_acquire);
      if (!s)
        return nullptr;
      if (slots[i].hash == hash && isEqual(s))
        return s;
    }
  }
  /// Inserts into a table known to have room; the caller holds the shard's
  /// writer lock.
  void insert(uint32_t hash, BaseStorage *storage) {
    size_t mask = capacity - 1;
    size_t i = hash & mask;
    while (slots[i].storage.load(std::memory_order_relaxed))
      i = (i + 1) & mask;
    slots[i].hash = hash;
    slots[i].storage.store(storage, std::memory_order_release);
  }
};

/// One shard: the current table, its writer lock and its allocator.
struct alignas(64) Shard {
  // Read by every lookup: kept off the cache line the writers change.
  std::atomic<Table *> table{nullptr};
  alignas(64) std::mutex writerMutex;
  std::vector<std::unique_ptr<Table>> tables;  // the current one last
  size_t count = 0;
  StorageAllocatorImpl allocator;

  BaseStorage *find(uint32_t hash, ruda::function_ref<bool(const BaseStorage *)> isEqual) const {
    Table *current = table.load(std::memory_order_acquire);
    return current ? current->find(hash, isEqual) : nullptr;
  }
  void insertNew(uint32_t hash, BaseStorage *storage) {
    Table *current = table.load(std::memory_order_relaxed);
    if (!current || (count + 1) * 4 > current->capacity * 3) {
      auto grown = std::make_unique<Table>(current ? current->capacity * 2 : 16);
      if (current)
        for (size_t i = 0; i < current->capacity; ++i)
          if (BaseStorage *s = current->slots[i].storage.load(std::memory_order_relaxed))
            grown->insert(current->slots[i].hash, s);
      current = grown.get();
      // Readers may still be probing an older table, so old tables live as
      // long as the shard (together at most the size of the current one).
      // A reader that misses a newer entry there takes the writer lock and
      // looks again in the current table.
      tables.push_back(std::move(grown));
      table.store(current, std::memory_order_release);
    }
    current->insert(hash, storage);
    ++count;
  }
};

struct KindTable {
  std::array<Shard, kNumShards> shards;
  std::atomic<BaseStorage *> singleton{nullptr};
};

/// Folds a full hash into the fragment kept in the table (low bits pick the
/// slot) and the shard index (high bits).
inline uint32_t fragmentOf(size_t hash) {
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}
inline unsigned shardOf(size_t hash) {
  return static_cast<unsigned>(hash >> (64 - kNumShardBits));
}
}  // namespace

struct StorageUniquerImpl {
  std::atomic<bool> threadingDisabled{false};

  // TypeID -> kind table, lock-free for readers.
  std::array<std::atomic<const void *>, kMaxKinds> kindKeys{};
  std::array<std::atomic<KindTable *>, kMaxKinds> kindTables{};
  std::mutex kindCreationMutex;
  std::vector<std::unique_ptr<KindTable>> ownedKinds;
  StorageAllocatorImpl singletonAllocator;

  static size_t slotOf(const void *key) {
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    return static_cast<size_t>((v >> 3) * 0x9E3779B97F4A7C15ull >> 52) & (kMaxKinds - 1);
  }

  /// The kind table of `id`; created when `create` is set, else null when
  /// missing.
  KindTable *getKind(TypeID id, bool create = true) {
    const void *key = id.getAsOpaquePointer();
    size_t slot = slotOf(key);
    for (size_t probes = 0; probes < kMaxKinds; ++probes, slot = (slot + 1) & (kMaxKinds - 1)) {
      const void *existing = kindKeys[slot].load(std::memory_order_acquire);
      if (existing == key)
        return kindTables[slot].load(std::memory_order_acquire);
      if (existing == nullptr) {
        if (!create)
          return nullptr;
        std::lock_guard<std::mutex> lock(kindCreationMutex);
        existing = kindKeys[slot].load(std::memory_order_acquire);
        if (existing == nullptr) {
          ownedKinds.push_back(std::make_unique<KindTable>());
          KindTable *table = ownedKinds.back().get();
          kindTables[slot].store(table, std::memory_order_release);
          kindKeys[slot].store(key, std::memory_order_release);
          return table;
        }
        if (existing == key)
          return kindTables[slot].load(std::memory_order_acquire);
      }
    }
    ruda_unreachable("too many storage kinds in one context");
  }
};

}  // namespace detail

void *StorageUniquer::StorageAllocator::allocate(size_t size, size_t alignment) {
  return impl->allocator.Allocate(size, alignment);
}

void StorageUniquer::StorageAllocator::adopt(void *memory, size_t size) {
  impl->allocator.Adopt(memory, size);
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
  detail::Shard &shard = impl->getKind(id)->shards[detail::shardOf(hash)];

  if (BaseStorage *existing = shard.find(fragment, isEqual))
    return existing;
  std::unique_lock<std::mutex> lock(shard.writerMutex, std::defer_lock);
  if (!impl->threadingDisabled.load(std::memory_order_relaxed)) {
    lock.lock();
    if (BaseStorage *existing = shard.find(fragment, isEqual))
      return existing;
  }
  StorageAllocator allocator(&shard.allocator);
  BaseStorage *storage = ctorFn(allocator);
  shard.insertNew(fragment, storage);
  return storage;
}

void StorageUniquer::registerSingletonImpl(
    TypeID id, ruda::function_ref<BaseStorage *(StorageAllocator &)> ctorFn) {
  detail::KindTable *kind = impl->getKind(id);
  std::lock_guard<std::mutex> lock(impl->kindCreationMutex);
  if (kind->singleton.load(std::memory_order_acquire))
    return;
  StorageAllocator allocator(&impl->singletonAllocator);
  kind->singleton.store(ctorFn(allocator), std::memory_order_release);
}

StorageUniquer::BaseStorage *StorageUniquer::getSingletonImpl(TypeID id) {
  detail::KindTable *kind = impl->getKind(id, /*create=*/false);
  BaseStorage *storage = kind ? kind->singleton.load(std::memory_order_acquire) : nullptr;
  if (!storage)
    ruda_unreachable("singleton storage of an unregistered class");
  return storage;
}

bool StorageUniquer::isSingletonStorageInitialized(TypeID id) {
  detail::KindTable *kind = impl->getKind(id, /*create=*/false);
  return kind && kind->singleton.load(std::memory_order_acquire);
}

size_t StorageUniquer::getNumParametricStorages() const {
  size_t total = 0;
  for (size_t i = 0; i < detail::kMaxKinds; ++i) {
    detail::KindTable *table = impl->kindTables[i].load(std::memory_order_acquire);
    if (!table)
      continue;
    for (detail::Shard &shard : table->shards) {
      std::lock_guard<std::mutex> lock(shard.writerMutex);
      total += shard.count;
    }
  }
  return total;
}

}  // namespace kova
