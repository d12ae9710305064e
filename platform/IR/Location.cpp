// Location attributes.
#include "KovaContextImpl.h"

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/Location.h"

#include <algorithm>

namespace kova {

// Builds and takes apart source locations, which are light handles to shared storage. The get
// methods go through Base::get, except that a file location first tries a table hanging off its
// filename, with one slot per line, read without a lock and filled under impl.fileLocationMutex. A
// filled slot is not overwritten here, so a given file, line and column keeps the same storage.
// Name and fused locations hold other locations, which lets walk follow them as a tree.
bool LocationAttr::classof(Attribute attr) {
  return attr && ruda::isa<UnknownLoc, FileLineColLoc, NameLoc, FusedLoc>(attr);
}

// Visits a location before the ones nested in it. A false from fn skips just the children of that
// location; its siblings in a fused location are still visited, because the nested walk returns
// nothing.
void LocationAttr::walk(ruda::function_ref<bool(Location)> fn) const {
  Location self(*this);
  if (!fn(self))
    return;
  if (auto name = ruda::dyn_cast<NameLoc>(*this)) {
    name.getChildLoc()->walk(fn);
  } else if (auto fused = ruda::dyn_cast<FusedLoc>(*this)) {
    for (Location loc : fused.getLocations())
      loc->walk(fn);
  }
}

UnknownLoc UnknownLoc::get(KovaContext *context) {
  KovaContextImpl &impl = context->getImpl();
  return impl.unknownLoc ? impl.unknownLoc : Base::get(context);
}

namespace {
// Finds the slot of a line in the two-level table of the filename: the high bits of the line pick
// the chunk, the low kChunkBits bits the slot in it. Without create, null can mean that the chunk
// does not exist yet; with create, it means that the line lies past the last chunk.
std::atomic<detail::FileLineColLocStorage *> *getFileLocationSlot(KovaContextImpl &impl,
                                                                  StringAttr filename,
                                                                  unsigned line, bool create) {
  unsigned chunkIndex = line >> FileLocationTable::kChunkBits;
  if (chunkIndex >= FileLocationTable::kNumChunks)
    return nullptr;
  auto *table = static_cast<FileLocationTable *>(
      filename.getImpl()->fileLocations.load(std::memory_order_acquire));
  FileLocationTable::Chunk *chunk =
      table ? table->chunks[chunkIndex].load(std::memory_order_acquire) : nullptr;
  if (!chunk) {
    if (!create)
      return nullptr;
    // The caller holds impl.fileLocationMutex.
    if (!table) {
      impl.fileLocationTables.push_back(std::make_unique<FileLocationTable>());
      table = impl.fileLocationTables.back().get();
      // This release store pairs with the acquire load above, so a thread that sees the pointer
      // also sees a constructed table.
      filename.getImpl()->fileLocations.store(table, std::memory_order_release);
    }
    table->ownedChunks.push_back(std::make_unique<FileLocationTable::Chunk>());
    chunk = table->ownedChunks.back().get();
    table->chunks[chunkIndex].store(chunk, std::memory_order_release);
  }
  return &chunk->slots[line & (FileLocationTable::kChunkSize - 1)];
}
}  // namespace

FileLineColLoc FileLineColLoc::get(StringAttr filename, unsigned line, unsigned column) {
  KovaContext *ctx = filename.getContext();
  KovaContextImpl &impl = ctx->getImpl();
  if (auto *slot = getFileLocationSlot(impl, filename, line, /*create=*/false)) {
    detail::FileLineColLocStorage *storage = slot->load(std::memory_order_acquire);
    if (storage && storage->column == column)
      return FileLineColLoc(storage);
    // The first column asked for on a line owns the slot. If 10:5 came first, 10:9 goes to
    // Base::get from then on.
    if (storage)
      return Base::get(ctx, Attribute(filename), line, column);
  }
  if (line >> FileLocationTable::kChunkBits >= FileLocationTable::kNumChunks)
    return Base::get(ctx, Attribute(filename), line, column);

  std::lock_guard<std::mutex> lock(impl.fileLocationMutex);
  auto *slot = getFileLocationSlot(impl, filename, line, /*create=*/true);
  // Another thread may have filled the slot between the look without the lock and this one.
  detail::FileLineColLocStorage *storage = slot->load(std::memory_order_acquire);
  if (storage) {
    if (storage->column == column)
      return FileLineColLoc(storage);
    return Base::get(ctx, Attribute(filename), line, column);
  }
  auto *table = static_cast<FileLocationTable *>(
      filename.getImpl()->fileLocations.load(std::memory_order_relaxed));
  storage = new (table->allocator.Allocate(sizeof(detail::FileLineColLocStorage),
                                           alignof(detail::FileLineColLocStorage)))
      detail::FileLineColLocStorage(filename, line, column);
  // The storage must be complete before the release store below shows it to readers that take no
  // lock.
  storage->initialize(AbstractAttribute::lookup(TypeID::get<FileLineColLoc>(), ctx));
  slot->store(storage, std::memory_order_release);
  return FileLineColLoc(storage);
}

FileLineColLoc FileLineColLoc::get(KovaContext *context, StringRef filename, unsigned line,
                                   unsigned column) {
  return get(StringAttr::get(context, filename), line, column);
}

StringAttr FileLineColLoc::getFilename() const {
  return StringAttr(getImpl()->filename.getImpl());
}

NameLoc NameLoc::get(StringAttr name, Location childLoc) {
  return Base::get(name.getContext(),
                   std::make_pair(Attribute(name), Attribute(LocationAttr(childLoc))));
}

NameLoc NameLoc::get(StringAttr name) {
  return get(name, UnknownLoc::get(name.getContext()));
}

StringAttr NameLoc::getName() const {
  return StringAttr(getImpl()->name.getImpl());
}

Location NameLoc::getChildLoc() const {
  return Location(static_cast<const LocationAttr::ImplType *>(getImpl()->child.getImpl()));
}

// Without metadata, unknown and repeated locations are dropped and plain fused ones are opened up:
// [a, unknown, fused(a, b)] gives fused(a, b). With metadata, only repeats are dropped, and even
// an empty or single-entry list stays a fused location, which is what carries the metadata.
Location FusedLoc::get(KovaContext *context, ArrayRef<Location> locs, Attribute metadata) {
  ruda::SmallVector<Location, 4> unique;
  auto add = [&](Location loc) {
    if (!metadata && ruda::isa<UnknownLoc>(LocationAttr(loc)))
      return;
    if (std::find(unique.begin(), unique.end(), loc) == unique.end())
      unique.push_back(loc);
  };
  for (Location loc : locs) {
    auto fused = ruda::dyn_cast<FusedLoc>(LocationAttr(loc));
    if (!metadata && fused && !fused.getMetadata()) {
      for (Location inner : fused.getLocations())
        add(inner);
      continue;
    }
    add(loc);
  }
  if (!metadata) {
    if (unique.empty())
      return UnknownLoc::get(context);
    if (unique.size() == 1)
      return unique.front();
  }
  return Location(
      LocationAttr(Base::get(context, std::make_pair(ArrayRef<Location>(unique), metadata))));
}

}  // namespace kova
