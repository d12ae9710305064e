// Operation names: one description per name per context, created on first
// use; registration fills in what the defining class contributes.
#include "KovaContextImpl.h"

#include "ruda/raw_ostream.h"

#include <algorithm>
#include <cstring>

namespace kova {

namespace {
/// The description of `name`, created (unregistered) when missing. The
/// caller holds the exclusive lock.
OperationName::Impl *getOrCreateImplLocked(KovaContextImpl &impl, KovaContext *ctx,
                                           StringRef name) {
  auto it = impl.opNames.find(std::string_view(name));
  if (it != impl.opNames.end())
    return it->second.get();
  // The map key and `entry->name` both view these bytes, so the name is copied into the context's
  // allocator and no longer depends on the caller's string. The extra byte holds the terminator,
  // which also means an empty name still allocates one byte.
  char *copy = static_cast<char *>(impl.opNameAllocator.Allocate(name.size() + 1, 1));
  if (!name.empty())
    std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = 0;
  auto entry = std::make_unique<OperationName::Impl>();
  entry->name = StringRef(copy, name.size());
  // The namespace is what precedes the first dot: `a.b.c` gives `a`, and a name without a dot gets
  // an empty namespace. It is a view into the copied name, not a second copy.
  size_t dot = entry->name.find('.');
  entry->dialectNamespace = dot == StringRef::npos ? StringRef() : entry->name.substr(0, dot);
  entry->nameAttr = StringAttr::get(ctx, entry->name);
  entry->context = ctx;
  // Taken before the entry is moved into the map. Moving the `unique_ptr` leaves the description
  // at the same address, so this pointer stays usable.
  OperationName::Impl *result = entry.get();
  impl.opNames.emplace(std::string_view(copy, name.size()), std::move(entry));
  // Publish only a complete description.
  result->nameAttr.getImpl()->operationName.store(result, std::memory_order_release);
  return result;
}
}  // namespace

OperationName::OperationName(StringRef name, KovaContext *context) {
  // The uniqued string of the name remembers its description, so the common
  // path takes no lock.
  StringAttr nameAttr = StringAttr::get(context, name);
  // The acquire pairs with the release store in `getOrCreateImplLocked`, so a thread that sees the
  // pointer also sees the name, namespace and context written before it.
  if (void *known = nameAttr.getImpl()->operationName.load(std::memory_order_acquire)) {
    impl = static_cast<Impl *>(known);
    return;
  }
  KovaContextImpl &ctxImpl = context->getImpl();
  std::unique_lock<std::shared_mutex> lock(ctxImpl.opNameMutex);
  // Two threads may both miss the load above for a new name. The one that gets the lock second
  // finds the first one's entry, because the helper searches before it creates, so a name never
  // gets two descriptions.
  impl = getOrCreateImplLocked(ctxImpl, context, name);
}

Dialect *OperationName::getDialect() const {
  // Only registration sets `dialect`. For any other name the dialect is looked up by namespace on
  // each call and the answer is not stored, so a dialect loaded later is still found. A name
  // without a namespace gives null.
  if (impl->dialect)
    return impl->dialect;
  StringRef ns = getDialectNamespace();
  return ns.empty() ? nullptr : impl->context->getLoadedDialect(ns);
}

void OperationName::print(ruda::raw_ostream &os) const {
  os << getStringRef();
}
void OperationName::dump() const {
  print(ruda::errs());
}

ruda::raw_ostream &operator<<(ruda::raw_ostream &os, OperationName name) {
  name.print(os);
  return os;
}

std::optional<RegisteredOperationName> RegisteredOperationName::lookup(StringRef name,
                                                                       KovaContext *ctx) {
  KovaContextImpl &ctxImpl = ctx->getImpl();
  std::shared_lock<std::shared_mutex> lock(ctxImpl.opNameMutex);
  auto it = ctxImpl.opNames.find(std::string_view(name));
  // An entry alone proves nothing, since merely constructing an `OperationName` creates one. The
  // flag tells a defined operation from a name that was only mentioned.
  if (it == ctxImpl.opNames.end() || !it->second->registered)
    return std::nullopt;
  return RegisteredOperationName(it->second.get());
}

std::optional<RegisteredOperationName> RegisteredOperationName::lookup(TypeID typeID,
                                                                       KovaContext *ctx) {
  KovaContextImpl &ctxImpl = ctx->getImpl();
  std::shared_lock<std::shared_mutex> lock(ctxImpl.opNameMutex);
  // No check of `registered` is needed here: `insert` is what fills this map, and it sets the flag
  // first, under the same lock.
  auto it = ctxImpl.registeredOpsByTypeID.find(typeID.getAsOpaquePointer());
  if (it == ctxImpl.registeredOpsByTypeID.end())
    return std::nullopt;
  return RegisteredOperationName(it->second);
}

void RegisteredOperationName::insert(Dialect &dialect, std::unique_ptr<Impl> info) {
  KovaContext *ctx = dialect.getContext();
  KovaContextImpl &ctxImpl = ctx->getImpl();
  std::unique_lock<std::shared_mutex> lock(ctxImpl.opNameMutex);
  // An unregistered description of the same name may already be in use;
  // it becomes the registered one, so existing handles see the definition.
  Impl *target = getOrCreateImplLocked(ctxImpl, ctx, info->name);
  // The first registration of a name wins. A later one changes nothing, and its `info` is
  // destroyed on return.
  if (target->registered)
    return;
  target->dialect = &dialect;
  target->typeID = info->typeID;
  target->interfaceMap = std::move(info->interfaceMap);
  target->traitIDs = std::move(info->traitIDs);
  std::sort(target->traitIDs.begin(), target->traitIDs.end());
  target->attributeNames = std::move(info->attributeNames);
  // `std::unique` drops only adjacent equals, so the sort must come first: `b, a, b` becomes `a,
  // b, b` and then `a, b`. Code that indexes this list must expect sorted order, not the order the
  // defining class gave.
  std::sort(target->attributeNames.begin(), target->attributeNames.end());
  target->attributeNames.erase(
      std::unique(target->attributeNames.begin(), target->attributeNames.end()),
      target->attributeNames.end());
  target->verifyInvariants = info->verifyInvariants;
  target->verifyRegionInvariants = info->verifyRegionInvariants;
  target->verifySymbolUses = info->verifySymbolUses;
  target->foldHook = info->foldHook;
  target->getCanonicalizationPatterns = info->getCanonicalizationPatterns;
  target->parseAssembly = info->parseAssembly;
  target->printAssembly = info->printAssembly;
  // Set while the exclusive lock is still held, so a `lookup` under the shared lock sees either an
  // unregistered name or a completely filled description.
  target->registered = true;
  ctxImpl.registeredOpsByTypeID[target->typeID.getAsOpaquePointer()] = target;
}

}  // namespace kova
