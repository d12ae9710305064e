// The private state of a KovaContext, shared by the IR core's sources.
#ifndef KOVA_PLATFORM_IR_KOVACONTEXTIMPL_H
#define KOVA_PLATFORM_IR_KOVACONTEXTIMPL_H

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/DialectResourceBlobManager.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Location.h"
#include "kova/IR/OperationSupport.h"
#include "kova/IR/StorageUniquer.h"
#include "ruda/Allocator.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kova {

/// The locations of one file: for each line, the location of the first
/// column asked for on that line. Lookups read it without locks; other
/// columns of a line, and lines beyond the table, go through the uniquer,
/// so every (file, line, column) still has exactly one location.
struct FileLocationTable {
  static constexpr unsigned kChunkBits = 10;
  static constexpr unsigned kChunkSize = 1u << kChunkBits;
  static constexpr unsigned kNumChunks = 4096;
  struct Chunk {
    std::atomic<detail::FileLineColLocStorage *> slots[kChunkSize] = {};
  };
  std::atomic<Chunk *> chunks[kNumChunks] = {};
  std::vector<std::unique_ptr<Chunk>> ownedChunks;
  ruda::BumpPtrAllocator allocator;
};

struct KovaContextImpl {
  StorageUniquer typeUniquer;
  StorageUniquer attributeUniquer;
  DiagnosticEngine diagEngine;
  DialectResourceBlobManager blobManager;

  std::atomic<bool> allowUnregistered{false};
  std::atomic<bool> threadingEnabled{true};
  std::atomic<OpBuilderListener *> rewriteListener{nullptr};

  // Dialects. Loading may nest (a dialect's constructor loading another),
  // hence the recursive mutex.
  std::recursive_mutex dialectMutex;
  DialectRegistry registry;
  std::map<std::string, std::unique_ptr<Dialect>, std::less<>> loadedDialects;

  // Registered type and attribute classes, by TypeID: registered under the
  // mutex, looked up without it (every new type or attribute looks up its
  // class).
  static constexpr size_t kMaxAbstractClasses = 4096;
  std::mutex abstractMutex;
  std::array<std::atomic<const void *>, kMaxAbstractClasses> abstractKeys{};
  std::array<std::atomic<const void *>, kMaxAbstractClasses> abstractValues{};
  std::vector<std::unique_ptr<AbstractType>> abstractTypes;
  std::vector<std::unique_ptr<AbstractAttribute>> abstractAttributes;

  static size_t abstractSlotOf(const void *key) {
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    return static_cast<size_t>((v >> 3) * 0x9E3779B97F4A7C15ull >> 52) & (kMaxAbstractClasses - 1);
  }
  /// The registered class description of `id`, or null.
  const void *lookupAbstract(TypeID id) const {
    const void *key = id.getAsOpaquePointer();
    size_t slot = abstractSlotOf(key);
    for (size_t probes = 0; probes < kMaxAbstractClasses; ++probes) {
      const void *existing = abstractKeys[slot].load(std::memory_order_acquire);
      if (existing == key)
        return abstractValues[slot].load(std::memory_order_acquire);
      if (!existing)
        return nullptr;
      slot = (slot + 1) & (kMaxAbstractClasses - 1);
    }
    return nullptr;
  }
  /// Registers `value` for `id` unless present; the caller holds the mutex.
  bool insertAbstract(TypeID id, const void *value) {
    const void *key = id.getAsOpaquePointer();
    size_t slot = abstractSlotOf(key);
    for (size_t probes = 0; probes < kMaxAbstractClasses; ++probes) {
      const void *existing = abstractKeys[slot].load(std::memory_order_relaxed);
      if (existing == key)
        return false;
      if (!existing) {
        abstractValues[slot].store(value, std::memory_order_release);
        abstractKeys[slot].store(key, std::memory_order_release);
        return true;
      }
      slot = (slot + 1) & (kMaxAbstractClasses - 1);
    }
    ruda_unreachable("too many type and attribute classes in one context");
  }

  // Operation names, registered or not.
  std::shared_mutex opNameMutex;
  std::unordered_map<std::string_view, std::unique_ptr<OperationName::Impl>> opNames;
  std::unordered_map<const void *, OperationName::Impl *> registeredOpsByTypeID;
  ruda::BumpPtrAllocator opNameAllocator;

  // File locations by file and line: most locations of a parsed file are
  // distinct, so they are found by line instead of through the uniquer's
  // hash tables, which would cost more memory per location.
  std::mutex fileLocationMutex;
  std::vector<std::unique_ptr<FileLocationTable>> fileLocationTables;

  // Builtin types and attributes used often, set when the builtin dialect
  // is loaded.
  IntegerType int1Ty, int8Ty, int16Ty, int32Ty, int64Ty;
  IndexType indexTy;
  NoneType noneTy;
  BFloat16Type bf16Ty;
  Float16Type f16Ty;
  Float32Type f32Ty;
  Float64Type f64Ty;
  Float8E4M3FNType f8E4M3FNTy;
  Float8E5M2Type f8E5M2Ty;
  Float6E2M3FNType f6E2M3FNTy;
  Float6E3M2FNType f6E3M2FNTy;
  Float4E2M1FNType f4E2M1FNTy;
  Float8E8M0FNUType f8E8M0FNUTy;
  UnitAttr unitAttr;
  BoolAttr trueAttr, falseAttr;
  DictionaryAttr emptyDictionary;
  StringAttr emptyString;
  UnknownLoc unknownLoc;
};

}  // namespace kova

#endif  // KOVA_PLATFORM_IR_KOVACONTEXTIMPL_H
