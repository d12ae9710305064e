// Locations: where an operation came from. A Location is a handle to one of
// the location attributes: UnknownLoc, FileLineColLoc (file, line, column),
// NameLoc (a name with a child location) and FusedLoc (several locations
// with optional metadata). Diagnostics print the first file:line:col they
// find in a location.
#ifndef KOVA_IR_LOCATION_H
#define KOVA_IR_LOCATION_H

#include "kova/IR/Attributes.h"

#include <optional>
#include <tuple>

namespace kova {

class Location;

/// Base class of the location attributes.
class KOVA_EXPORT LocationAttr : public Attribute {
public:
  using Attribute::Attribute;
  static bool classof(Attribute attr);

  /// Calls `fn` on this location and every nested one, pre-order, until it
  /// returns false.
  void walk(ruda::function_ref<bool(Location)> fn) const;
};

/// A handle to a location attribute; never null once built.
class KOVA_EXPORT Location {
public:
  Location(LocationAttr loc) : impl(loc) {}
  Location(const LocationAttr::ImplType *impl) : impl(impl) {}

  KovaContext *getContext() const { return impl.getContext(); }
  operator LocationAttr() const { return impl; }
  LocationAttr *operator->() const { return const_cast<LocationAttr *>(&impl); }
  bool operator==(Location other) const { return impl == other.impl; }
  bool operator!=(Location other) const { return impl != other.impl; }
  explicit operator bool() const { return bool(impl); }

  template <typename U>
  bool isa() const {
    return ruda::isa<U>(impl);
  }
  template <typename U>
  U dyn_cast() const {
    return ruda::dyn_cast<U>(impl);
  }
  template <typename U>
  U cast() const {
    return ruda::cast<U>(impl);
  }

  LocationAttr::ImplType *getImpl() const { return impl.getImpl(); }
  const void *getAsOpaquePointer() const { return impl.getAsOpaquePointer(); }
  static Location getFromOpaquePointer(const void *ptr) {
    return Location(reinterpret_cast<const LocationAttr::ImplType *>(ptr));
  }

  /// Prints the location as it appears in the textual form, e.g.
  /// `loc("a.kir":3:7)`.
  void print(ruda::raw_ostream &os) const;
  void dump() const;

private:
  LocationAttr impl;
};

inline ruda::hash_code hash_value(Location loc) {
  return ruda::hash_value(loc.getAsOpaquePointer());
}
KOVA_EXPORT ruda::raw_ostream &operator<<(ruda::raw_ostream &os, Location loc);

namespace detail {
struct FileLineColLocStorage : public AttributeStorage {
  using KeyTy = std::tuple<Attribute, unsigned, unsigned>;
  FileLineColLocStorage(Attribute filename, unsigned line, unsigned column)
      : filename(filename), line(line), column(column) {}
  bool operator==(const KeyTy &key) const {
    return filename == std::get<0>(key) && line == std::get<1>(key) && column == std::get<2>(key);
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_combine(std::get<0>(key), std::get<1>(key), std::get<2>(key));
  }
  static FileLineColLocStorage *construct(StorageUniquer::StorageAllocator &allocator,
                                          const KeyTy &key) {
    return new (allocator.allocate<FileLineColLocStorage>())
        FileLineColLocStorage(std::get<0>(key), std::get<1>(key), std::get<2>(key));
  }
  Attribute filename;  // a StringAttr
  unsigned line;
  unsigned column;
};

struct NameLocStorage : public AttributeStorage {
  using KeyTy = std::pair<Attribute, Attribute>;
  NameLocStorage(Attribute name, Attribute child) : name(name), child(child) {}
  bool operator==(const KeyTy &key) const { return name == key.first && child == key.second; }
  static NameLocStorage *construct(StorageUniquer::StorageAllocator &allocator, const KeyTy &key) {
    return new (allocator.allocate<NameLocStorage>()) NameLocStorage(key.first, key.second);
  }
  Attribute name;   // a StringAttr
  Attribute child;  // a LocationAttr
};

struct FusedLocStorage : public AttributeStorage {
  using KeyTy = std::pair<ArrayRef<Location>, Attribute>;
  FusedLocStorage(ArrayRef<Location> locations, Attribute metadata)
      : locations(locations), metadata(metadata) {}
  bool operator==(const KeyTy &key) const {
    return metadata == key.second && locations.size() == key.first.size() &&
           std::equal(locations.begin(), locations.end(), key.first.begin());
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_combine(ruda::hash_combine_range(key.first.begin(), key.first.end()),
                              key.second);
  }
  static FusedLocStorage *construct(StorageUniquer::StorageAllocator &allocator, const KeyTy &key) {
    return new (allocator.allocate<FusedLocStorage>())
        FusedLocStorage(allocator.copyInto(key.first), key.second);
  }
  ArrayRef<Location> locations;
  Attribute metadata;
};
}  // namespace detail

/// A location that carries no information.
class KOVA_EXPORT UnknownLoc
    : public Attribute::AttrBase<UnknownLoc, LocationAttr, AttributeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.unknown_loc";
  static UnknownLoc get(KovaContext *context);
};

/// A file name with a line and a column, both counted from 1.
class KOVA_EXPORT FileLineColLoc
    : public Attribute::AttrBase<FileLineColLoc, LocationAttr, detail::FileLineColLocStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.file_line_loc";
  static FileLineColLoc get(KovaContext *context, StringRef filename, unsigned line,
                            unsigned column);
  static FileLineColLoc get(StringAttr filename, unsigned line, unsigned column);

  StringAttr getFilename() const;
  unsigned getLine() const { return getImpl()->line; }
  unsigned getColumn() const { return getImpl()->column; }
};

/// A named location: a name and the location it refers to.
class KOVA_EXPORT NameLoc
    : public Attribute::AttrBase<NameLoc, LocationAttr, detail::NameLocStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.name_loc";
  static NameLoc get(StringAttr name, Location childLoc);
  /// A name location whose child is unknown.
  static NameLoc get(StringAttr name);

  StringAttr getName() const;
  Location getChildLoc() const;
};

/// Several locations combined (e.g. of operations fused into one).
class KOVA_EXPORT FusedLoc
    : public Attribute::AttrBase<FusedLoc, LocationAttr, detail::FusedLocStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.fused_loc";
  /// The fused location of `locs`; without metadata, duplicates and unknown
  /// locations are dropped and a single remaining location is returned as is.
  static Location get(KovaContext *context, ArrayRef<Location> locs, Attribute metadata = {});

  ArrayRef<Location> getLocations() const { return getImpl()->locations; }
  Attribute getMetadata() const { return getImpl()->metadata; }
};

}  // namespace kova

namespace ruda {
/// isa/cast/dyn_cast from Location to the location classes.
template <typename To>
struct CastInfo<To, kova::Location> {
  static bool isPossible(const kova::Location &loc) { return To::classof(kova::LocationAttr(loc)); }
  static To doCast(const kova::Location &loc) { return To(loc.getImpl()); }
  static To castFailed() { return To(); }
  static To doCastIfPossible(const kova::Location &loc) {
    return isPossible(loc) ? doCast(loc) : castFailed();
  }
};
template <typename To>
struct CastInfo<To, const kova::Location> : CastInfo<To, kova::Location> {};
}  // namespace ruda

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::UnknownLoc)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::FileLineColLoc)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::NameLoc)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::FusedLoc)

#endif  // KOVA_IR_LOCATION_H
