// StorageUniquer: the thread-safe table that makes each type and attribute
// exist once per context. A storage class describes its key:
//
//   struct MyStorage : TypeStorage {            // or AttributeStorage
//     using KeyTy = std::tuple<unsigned, Type>;
//     MyStorage(unsigned width, Type elem) : ... {}
//     bool operator==(const KeyTy &key) const;
//     static ruda::hash_code hashKey(const KeyTy &key);   // optional
//     static KeyTy getKey(Args...);                        // optional
//     static MyStorage *construct(StorageUniquer::StorageAllocator &a,
//                                 const KeyTy &key) {
//       return new (a.allocate<MyStorage>()) MyStorage(...);
//     }
//   };
//
// Storage memory comes from the uniquer's allocator and is never destroyed
// individually (storage classes must not own heap memory, or must own it
// through the allocator). Lookups take a shared lock on one of many shards,
// so threads creating types and attributes do not serialise.
#ifndef KOVA_IR_STORAGEUNIQUER_H
#define KOVA_IR_STORAGEUNIQUER_H

#include "kova/IR/TypeID.h"
#include "ruda/ArrayRef.h"
#include "ruda/Hashing.h"
#include "ruda/STLExtras.h"
#include "ruda/StringRef.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kova {

namespace detail {
struct StorageUniquerImpl;
struct StorageAllocatorImpl;

template <typename T, typename = void>
struct HasStorageHashKey : std::false_type {};
template <typename T>
struct HasStorageHashKey<T, std::void_t<decltype(T::hashKey(std::declval<typename T::KeyTy>()))>>
    : std::true_type {};
}  // namespace detail

class KOVA_EXPORT StorageUniquer {
public:
  /// Base of every uniqued storage object.
  class BaseStorage {
  protected:
    BaseStorage() = default;
  };

  /// Allocates storage memory; everything it hands out lives as long as the
  /// uniquer.
  class KOVA_EXPORT StorageAllocator {
  public:
    void *allocate(size_t size, size_t alignment);
    /// Takes over `size` bytes that ruda::allocate_buffer gave with the
    /// alignment of std::max_align_t; they live as long as the uniquer.
    void adopt(void *memory, size_t size);

    template <typename T>
    T *allocate() {
      return static_cast<T *>(allocate(sizeof(T), alignof(T)));
    }
    template <typename T>
    ruda::ArrayRef<T> copyInto(ruda::ArrayRef<T> elements) {
      static_assert(std::is_trivially_copyable_v<T>, "storage arrays hold trivial values");
      if (elements.empty())
        return {};
      auto *mem = static_cast<T *>(allocate(sizeof(T) * elements.size(), alignof(T)));
      std::memcpy(static_cast<void *>(mem), elements.data(), sizeof(T) * elements.size());
      return ruda::ArrayRef<T>(mem, elements.size());
    }
    /// Copies a string; the copy is nul-terminated.
    ruda::StringRef copyInto(ruda::StringRef str) {
      char *mem = static_cast<char *>(allocate(str.size() + 1, 1));
      if (!str.empty())
        std::memcpy(mem, str.data(), str.size());
      mem[str.size()] = 0;
      return ruda::StringRef(mem, str.size());
    }

  private:
    friend struct detail::StorageUniquerImpl;
    friend class StorageUniquer;
    explicit StorageAllocator(detail::StorageAllocatorImpl *impl) : impl(impl) {}
    detail::StorageAllocatorImpl *impl;
  };

  StorageUniquer();
  ~StorageUniquer();
  StorageUniquer(const StorageUniquer &) = delete;
  StorageUniquer &operator=(const StorageUniquer &) = delete;

  /// Without multithreading, the shards are used without locks.
  void disableMultithreading(bool disable = true);

  /// Registers the singleton storage of `id`, built by `initFn` after
  /// default construction. Must happen before the first get.
  template <typename Storage>
  void registerSingletonStorageType(TypeID id, ruda::function_ref<void(Storage *)> initFn = {}) {
    auto ctorFn = [&](StorageAllocator &allocator) -> BaseStorage * {
      auto *storage = new (allocator.allocate<Storage>()) Storage();
      if (initFn)
        initFn(storage);
      return storage;
    };
    registerSingletonImpl(id, ctorFn);
  }

  /// The singleton storage of `id`.
  template <typename Storage>
  Storage *get(TypeID id) {
    return static_cast<Storage *>(getSingletonImpl(id));
  }
  bool isSingletonStorageInitialized(TypeID id);

  /// The unique storage of kind `id` for the key made from `args`; `initFn`
  /// runs once, on the storage just constructed, before others can see it.
  template <typename Storage, typename... Args>
  Storage *get(ruda::function_ref<void(Storage *)> initFn, TypeID id, Args &&...args) {
    auto derivedKey = getKey<Storage>(std::forward<Args>(args)...);
    size_t hashValue = getHash<Storage>(derivedKey);
    auto isEqual = [&derivedKey](const BaseStorage *existing) {
      return static_cast<const Storage &>(*existing) == derivedKey;
    };
    auto ctorFn = [&](StorageAllocator &allocator) -> BaseStorage * {
      auto *storage = Storage::construct(allocator, derivedKey);
      if (initFn)
        initFn(storage);
      return storage;
    };
    return static_cast<Storage *>(getParametricImpl(id, hashValue, isEqual, ctorFn));
  }

  /// The number of parametric storages created so far (for tests and
  /// memory accounting).
  size_t getNumParametricStorages() const;

private:
  template <typename Storage, typename... Args>
  static auto getKey(Args &&...args) {
    if constexpr (requires { Storage::getKey(std::forward<Args>(args)...); })
      return Storage::getKey(std::forward<Args>(args)...);
    else
      return typename Storage::KeyTy(std::forward<Args>(args)...);
  }
  template <typename Storage, typename KeyT>
  static size_t getHash(const KeyT &key) {
    if constexpr (detail::HasStorageHashKey<Storage>::value)
      return static_cast<size_t>(Storage::hashKey(key));
    else {
      using ruda::hash_value;
      return static_cast<size_t>(hash_value(key));
    }
  }

  BaseStorage *getParametricImpl(TypeID id, size_t hashValue,
                                 ruda::function_ref<bool(const BaseStorage *)> isEqual,
                                 ruda::function_ref<BaseStorage *(StorageAllocator &)> ctorFn);
  void registerSingletonImpl(TypeID id,
                             ruda::function_ref<BaseStorage *(StorageAllocator &)> ctorFn);
  BaseStorage *getSingletonImpl(TypeID id);

  std::unique_ptr<detail::StorageUniquerImpl> impl;
};

}  // namespace kova

#endif  // KOVA_IR_STORAGEUNIQUER_H
