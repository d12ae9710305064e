// Resource blobs: large byte buffers (tensor data) held outside the uniqued
// attributes and referred to by key, as dense_resource attributes do.
// AsmResourceBlob is one buffer (bytes, alignment, mutability, how to free
// it); DialectResourceBlobManager maps keys to blobs (thread-safe); a
// DenseResourceElementsHandle names one entry of the context's manager.
#ifndef KOVA_IR_DIALECTRESOURCEBLOBMANAGER_H
#define KOVA_IR_DIALECTRESOURCEBLOBMANAGER_H

#include "kova/IR/TypeID.h"
#include "ruda/ArrayRef.h"
#include "ruda/Hashing.h"
#include "ruda/STLExtras.h"
#include "ruda/StringRef.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kova {

using ruda::ArrayRef;
using ruda::MutableArrayRef;
using ruda::StringRef;

class Dialect;
class KovaContext;
class ResourceBlobManagerDialectInterface;

/// A buffer of bytes with its alignment. It owns the bytes when it has a
/// deleter, which it calls with (data, size, alignment) when destroyed.
class KOVA_EXPORT AsmResourceBlob {
public:
  using DeleterFn = std::function<void(void *data, size_t size, size_t align)>;

  AsmResourceBlob() = default;
  AsmResourceBlob(ArrayRef<char> data, size_t dataAlignment, DeleterFn deleter, bool dataIsMutable)
      : data(data),
        dataAlignment(dataAlignment),
        deleter(std::move(deleter)),
        dataIsMutable(dataIsMutable) {}
  AsmResourceBlob(AsmResourceBlob &&other) noexcept
      : data(std::exchange(other.data, {})),
        dataAlignment(other.dataAlignment),
        deleter(std::exchange(other.deleter, nullptr)),
        dataIsMutable(other.dataIsMutable) {}
  AsmResourceBlob &operator=(AsmResourceBlob &&other) noexcept {
    if (this != &other) {
      release();
      data = other.data;
      dataAlignment = other.dataAlignment;
      deleter = std::move(other.deleter);
      dataIsMutable = other.dataIsMutable;
      other.data = {};
      other.deleter = nullptr;
    }
    return *this;
  }
  AsmResourceBlob(const AsmResourceBlob &) = delete;
  AsmResourceBlob &operator=(const AsmResourceBlob &) = delete;
  ~AsmResourceBlob() { release(); }

  size_t getDataAlignment() const { return dataAlignment; }
  ArrayRef<char> getData() const { return data; }
  /// The bytes viewed as T (size rounded down to whole elements).
  template <typename T>
  ArrayRef<T> getDataAs() const {
    return ArrayRef<T>(reinterpret_cast<const T *>(data.data()), data.size() / sizeof(T));
  }
  /// The bytes for writing; empty unless the blob is mutable.
  MutableArrayRef<char> getMutableData() {
    if (!dataIsMutable)
      return {};
    return MutableArrayRef<char>(const_cast<char *>(data.data()), data.size());
  }
  bool isMutable() const { return dataIsMutable; }
  const DeleterFn &getDeleter() const { return deleter; }

private:
  void release() {
    if (deleter)
      deleter(const_cast<char *>(data.data()), data.size(), dataAlignment);
    deleter = nullptr;
  }

  ArrayRef<char> data;
  size_t dataAlignment = 0;
  DeleterFn deleter;
  bool dataIsMutable = false;
};

/// Blobs whose bytes live on the heap and are owned by the blob.
class KOVA_EXPORT HeapAsmResourceBlob {
public:
  /// A zero-filled mutable-or-not buffer of `size` bytes aligned to `align`.
  static AsmResourceBlob allocate(size_t size, size_t align, bool dataIsMutable = true);
  /// A copy of `data` aligned to `align`.
  static AsmResourceBlob allocateAndCopyWithAlign(ArrayRef<char> data, size_t align,
                                                  bool dataIsMutable = true);
  template <typename T>
  static AsmResourceBlob allocateAndCopyInferAlign(ArrayRef<T> data, bool dataIsMutable = true) {
    return allocateAndCopyWithAlign(
        ArrayRef<char>(reinterpret_cast<const char *>(data.data()), data.size() * sizeof(T)),
        alignof(T), dataIsMutable);
  }
};

/// Blobs over bytes owned elsewhere (optionally with a deleter).
class KOVA_EXPORT UnmanagedAsmResourceBlob {
public:
  static AsmResourceBlob allocateWithAlign(ArrayRef<char> data, size_t align,
                                           AsmResourceBlob::DeleterFn deleter = {},
                                           bool dataIsMutable = false) {
    return AsmResourceBlob(data, align, std::move(deleter), dataIsMutable);
  }
};

/// The blobs of a context, by key. Safe to use from several threads; entries
/// live as long as the manager, so handles and blob pointers stay valid
/// (a blob pointer until the entry's blob is replaced by `update`).
class KOVA_EXPORT DialectResourceBlobManager {
public:
  class KOVA_EXPORT BlobEntry {
  public:
    StringRef getKey() const { return key; }
    /// The blob, or null when the entry has none.
    AsmResourceBlob *getBlob() { return blob ? &*blob : nullptr; }
    const AsmResourceBlob *getBlob() const { return blob ? &*blob : nullptr; }
    void setBlob(AsmResourceBlob &&newBlob) { blob = std::move(newBlob); }

  private:
    friend class DialectResourceBlobManager;
    std::string key;
    std::optional<AsmResourceBlob> blob;
  };

  DialectResourceBlobManager();
  ~DialectResourceBlobManager();

  /// The entry of `name`, or null.
  BlobEntry *lookup(StringRef name);
  const BlobEntry *lookup(StringRef name) const;
  /// Replaces the blob of an existing entry (no-op when there is none).
  void update(StringRef name, AsmResourceBlob &&newBlob);
  /// Inserts under `name`, or under `name` followed by "_" and a counter when
  /// the name is taken, so the key is unique. The bytes are copied when the
  /// blob's data is not aligned to max(its alignment, 8).
  BlobEntry &insert(StringRef name, std::optional<AsmResourceBlob> blob = {});

  /// Every entry, in insertion order.
  void forEach(ruda::function_ref<void(BlobEntry &)> fn);

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

/// A handle to one blob entry of the context's manager (the handle of
/// dense_resource attributes).
class KOVA_EXPORT DenseResourceElementsHandle {
public:
  using ManagerInterface = ResourceBlobManagerDialectInterface;

  DenseResourceElementsHandle() = default;
  DenseResourceElementsHandle(DialectResourceBlobManager::BlobEntry *resource, Dialect *dialect)
      : resource(resource), dialect(dialect) {}

  DialectResourceBlobManager::BlobEntry *getResource() const { return resource; }
  Dialect *getDialect() const { return dialect; }
  StringRef getKey() const { return resource ? resource->getKey() : StringRef(); }
  /// The blob, or null when the resource has no data.
  AsmResourceBlob *getBlob() const { return resource ? resource->getBlob() : nullptr; }

  bool operator==(const DenseResourceElementsHandle &other) const {
    return resource == other.resource;
  }
  bool operator!=(const DenseResourceElementsHandle &other) const { return !(*this == other); }
  explicit operator bool() const { return resource != nullptr; }

  /// The builtin dialect's blob-manager interface of `context`.
  static ManagerInterface &getManagerInterface(KovaContext *context);

private:
  DialectResourceBlobManager::BlobEntry *resource = nullptr;
  Dialect *dialect = nullptr;
};

inline ruda::hash_code hash_value(const DenseResourceElementsHandle &handle) {
  return ruda::hash_value(static_cast<const void *>(handle.getResource()));
}

/// The builtin dialect's access to the context's blob manager.
class KOVA_EXPORT ResourceBlobManagerDialectInterface {
public:
  ResourceBlobManagerDialectInterface(Dialect *dialect, DialectResourceBlobManager &manager)
      : dialect(dialect), manager(&manager) {}
  DialectResourceBlobManager &getBlobManager() { return *manager; }
  Dialect *getDialect() const { return dialect; }
  /// Inserts a blob (making the key unique) and gives its handle.
  DenseResourceElementsHandle insert(StringRef key, std::optional<AsmResourceBlob> blob = {});
  /// The handle of an existing key, or a null handle.
  DenseResourceElementsHandle lookup(StringRef key) {
    auto *entry = manager->lookup(key);
    return entry ? DenseResourceElementsHandle(entry, dialect) : DenseResourceElementsHandle();
  }

private:
  Dialect *dialect;
  DialectResourceBlobManager *manager;
};

template <typename HandleT>
using ResourceBlobManagerDialectInterfaceBase = ResourceBlobManagerDialectInterface;

}  // namespace kova

#endif  // KOVA_IR_DIALECTRESOURCEBLOBMANAGER_H
