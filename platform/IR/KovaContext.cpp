// KovaContext: dialect loading, registration of type/attribute classes and
// operation names, and the context-wide settings.
#include "KovaContextImpl.h"

#include "kova/IR/BuiltinDialect.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace kova {

KovaContext::KovaContext(Threading multithreading) : impl(std::make_unique<KovaContextImpl>()) {
  // The threading setting is applied before the builtin dialect is loaded, so the uniquers are
  // already switched when its types are registered.
  if (multithreading == Threading::DISABLED)
    disableMultithreading();
  getOrLoadDialect<BuiltinDialect>();
}

KovaContext::KovaContext(const DialectRegistry &registry, Threading multithreading)
    : KovaContext(multithreading) {
  // Only makes the dialects available; none of them is loaded until it is asked for by name or
  // through loadAllAvailableDialects().
  appendDialectRegistry(registry);
}

KovaContext::~KovaContext() {
  // Operation names reference dialects; drop the dialects last.
  impl->opNames.clear();
  // Destroys the dialects while the other members of the context, such as the uniquers, still
  // exist.
  impl->loadedDialects.clear();
}

//===----------------------------------------------------------------------===//
// Dialects
//===----------------------------------------------------------------------===//

std::vector<Dialect *> KovaContext::getLoadedDialects() {
  std::lock_guard<std::recursive_mutex> lock(impl->dialectMutex);
  std::vector<Dialect *> result;
  for (auto &entry : impl->loadedDialects)
    result.push_back(entry.second.get());
  return result;
}

const DialectRegistry &KovaContext::getDialectRegistry() {
  return impl->registry;
}

void KovaContext::appendDialectRegistry(const DialectRegistry &registry) {
  std::lock_guard<std::recursive_mutex> lock(impl->dialectMutex);
  // Names already in the context's registry keep their allocator.
  registry.appendTo(impl->registry);
}

std::vector<StringRef> KovaContext::getAvailableDialects() {
  std::lock_guard<std::recursive_mutex> lock(impl->dialectMutex);
  std::vector<StringRef> names = impl->registry.getDialectNames();
  for (auto &entry : impl->loadedDialects)
    if (!std::binary_search(names.begin(), names.end(), StringRef(entry.first)))
      names.push_back(entry.second->getNamespace());
  std::sort(names.begin(), names.end());
  return names;
}

Dialect *KovaContext::getLoadedDialect(StringRef name) {
  // getOrLoadDialect() calls this with the mutex already held, which works because the mutex is
  // recursive.
  std::lock_guard<std::recursive_mutex> lock(impl->dialectMutex);
  auto it = impl->loadedDialects.find(std::string_view(name));
  return it == impl->loadedDialects.end() ? nullptr : it->second.get();
}

Dialect *KovaContext::getOrLoadDialect(StringRef name) {
  std::lock_guard<std::recursive_mutex> lock(impl->dialectMutex);
  // A loaded dialect is found even if the registry does not know its name. Null is returned only
  // if it is not loaded and either has no allocator or the allocator returns null.
  if (Dialect *loaded = getLoadedDialect(name))
    return loaded;
  const DialectAllocatorFunction *allocator = impl->registry.getDialectAllocator(name);
  return allocator ? (*allocator)(this) : nullptr;
}

Dialect *KovaContext::getOrLoadDialect(StringRef dialectNamespace, TypeID dialectID,
                                       ruda::function_ref<std::unique_ptr<Dialect>()> ctor) {
  std::lock_guard<std::recursive_mutex> lock(impl->dialectMutex);
  auto it = impl->loadedDialects.find(std::string_view(dialectNamespace));
  if (it != impl->loadedDialects.end()) {
    // A namespace identifies one dialect class per context, so finding it loaded under another
    // TypeID is a programming error.
    ruda_assert(it->second->getTypeID() == dialectID,
                "two dialect classes with the same namespace");
    return it->second.get();
  }
  // `ctor` runs with the mutex held and may load other dialects. The new dialect enters the map
  // only afterwards, so a lookup of its own namespace during construction does not find it. `it`
  // must not be reused as the insertion point after this call.
  std::unique_ptr<Dialect> dialect = ctor();
  // Taken before the move, which leaves `dialect` null.
  Dialect *result = dialect.get();
  impl->loadedDialects.emplace(std::string(dialectNamespace), std::move(dialect));
  return result;
}

void KovaContext::loadAllAvailableDialects() {
  std::lock_guard<std::recursive_mutex> lock(impl->dialectMutex);
  // The loop runs over a separate list of names, so a dialect that extends the registry while
  // loading does not disturb it. Names added that way are not loaded by this call.
  for (StringRef name : impl->registry.getDialectNames())
    getOrLoadDialect(name);
}

bool KovaContext::allowsUnregisteredDialects() {
  return impl->allowUnregistered.load();
}
void KovaContext::allowUnregisteredDialects(bool allow) {
  impl->allowUnregistered.store(allow);
}

bool KovaContext::isMultithreadingEnabled() {
  return impl->threadingEnabled.load();
}
void KovaContext::disableMultithreading(bool disable) {
  // Passing false turns threading on again. The flag and both uniquers are switched together so
  // that they agree.
  impl->threadingEnabled.store(!disable);
  impl->typeUniquer.disableMultithreading(disable);
  impl->attributeUniquer.disableMultithreading(disable);
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

std::optional<RegisteredOperationName> KovaContext::getRegisteredOperation(StringRef name) {
  return RegisteredOperationName::lookup(name, this);
}

std::vector<RegisteredOperationName> KovaContext::getRegisteredOperations() {
  std::vector<RegisteredOperationName> result;
  {
    // Readers share the lock, so listing the operations does not block other lookups. It is
    // released before the sorting, which needs only the local copy.
    std::shared_lock<std::shared_mutex> lock(impl->opNameMutex);
    // The table also holds names that were merely mentioned; getRegisteredInfo() filters those
    // out.
    for (auto &entry : impl->opNames)
      if (auto info = OperationName(entry.second.get()).getRegisteredInfo())
        result.push_back(*info);
  }
  // The table is a hash map without a stable order; sorting by name makes the result repeatable.
  std::sort(result.begin(), result.end(),
            [](const RegisteredOperationName &a, const RegisteredOperationName &b) {
              return a.getStringRef() < b.getStringRef();
            });
  return result;
}

bool KovaContext::isOperationRegistered(StringRef name) {
  return getRegisteredOperation(name).has_value();
}

//===----------------------------------------------------------------------===//
// Diagnostics, resources, rewriting, internals
//===----------------------------------------------------------------------===//

DiagnosticEngine &KovaContext::getDiagEngine() {
  return impl->diagEngine;
}
DialectResourceBlobManager &KovaContext::getResourceBlobManager() {
  return impl->blobManager;
}

namespace {
/// The listeners pushed on this thread, with their contexts, last on top.
thread_local std::vector<std::pair<KovaContext *, OpBuilderListener *>> threadRewriteListeners;
}  // namespace

void KovaContext::setRewriteListener(OpBuilderListener *listener) {
  // The release store pairs with the acquire load in getRewriteListener(): a thread that sees the
  // pointer also sees the listener as it was set up before this call. Null removes the listener.
  impl->rewriteListener.store(listener, std::memory_order_release);
}
OpBuilderListener *KovaContext::getRewriteListener() {
  // A listener pushed on this thread takes precedence over the context-wide one, the latest push
  // first. The stack is shared by all contexts used on the thread, hence the comparison with
  // `this`.
  for (auto it = threadRewriteListeners.rbegin(); it != threadRewriteListeners.rend(); ++it)
    if (it->first == this)
      return it->second;
  return impl->rewriteListener.load(std::memory_order_acquire);
}
void KovaContext::pushThreadRewriteListener(OpBuilderListener *listener) {
  // Affects the calling thread only, so the matching pop must happen on the same thread.
  threadRewriteListeners.emplace_back(this, listener);
}
void KovaContext::popThreadRewriteListener() {
  for (auto it = threadRewriteListeners.rbegin(); it != threadRewriteListeners.rend(); ++it)
    if (it->first == this) {
      // erase() needs a forward iterator, and base() of a reverse iterator points one element
      // further on. For the last of two entries, `it.base()` is end(), while
      // `std::next(it).base()` is that entry. Entries of other contexts above it stay in place.
      threadRewriteListeners.erase(std::next(it).base());
      return;
    }
  ruda_assert(false, "popThreadRewriteListener without a push");
}

StorageUniquer &KovaContext::getTypeUniquer() {
  return impl->typeUniquer;
}
StorageUniquer &KovaContext::getAttributeUniquer() {
  return impl->attributeUniquer;
}

//===----------------------------------------------------------------------===//
// Type and attribute registration
//===----------------------------------------------------------------------===//

const void *detail::lookupAbstractRecord(TypeID typeID, KovaContext *context, const char *what) {
  // Takes no lock. A missing record means that the class was used too early, which is treated as a
  // programming error and not returned as null.
  const void *found = context->getImpl().lookupAbstract(typeID);
  if (!found) {
    std::string message = std::string(what) + " used before its dialect was loaded";
    ruda_unreachable(message.c_str());
  }
  return found;
}

namespace {
/// Keeps the first record registered for `typeID` in `records`.
template <typename RecordT>
void addAbstractRecord(KovaContextImpl &impl, std::vector<std::unique_ptr<RecordT>> &records,
                       TypeID typeID, RecordT &&record) {
  std::lock_guard<std::mutex> lock(impl.abstractMutex);
  // Checked under the mutex, so two threads registering the same class cannot both add a record.
  if (impl.lookupAbstract(typeID))
    return;
  // The record is stored before its address is published, because lookups run without the mutex
  // and may use it at once. The unique_ptr keeps that address fixed when the vector grows.
  records.push_back(std::make_unique<RecordT>(std::move(record)));
  impl.insertAbstract(typeID, records.back().get());
}
}  // namespace

void Dialect::addType(TypeID typeID, AbstractType &&typeInfo) {
  KovaContextImpl &impl = context->getImpl();
  // Types and attributes have separate lists of owned records but share one lookup table, which is
  // keyed by TypeID.
  addAbstractRecord(impl, impl.abstractTypes, typeID, std::move(typeInfo));
}

void Dialect::addAttribute(TypeID typeID, AbstractAttribute &&attrInfo) {
  KovaContextImpl &impl = context->getImpl();
  addAbstractRecord(impl, impl.abstractAttributes, typeID, std::move(attrInfo));
}

namespace detail {
StorageUniquer &TypeUniquer::getUniquer(KovaContext *ctx) {
  return ctx->getTypeUniquer();
}
TypeStorage *TypeUniquer::getSingleton(KovaContext *ctx, TypeID id) {
  return ctx->getTypeUniquer().get<TypeStorage>(id);
}
void TypeUniquer::registerSingleton(KovaContext *ctx, TypeID id) {
  // The initializer links the single storage object to its class description, found by `id`.
  // addType() for that ID therefore has to come first.
  ctx->getTypeUniquer().registerSingletonStorageType<TypeStorage>(
      id, [&](TypeStorage *storage) { storage->initialize(AbstractType::lookup(id, ctx)); });
}

StorageUniquer &AttributeUniquer::getUniquer(KovaContext *ctx) {
  return ctx->getAttributeUniquer();
}
AttributeStorage *AttributeUniquer::getSingleton(KovaContext *ctx, TypeID id) {
  return ctx->getAttributeUniquer().get<AttributeStorage>(id);
}
void AttributeUniquer::registerSingleton(KovaContext *ctx, TypeID id) {
  // As for types, addAttribute() has to come before this call.
  ctx->getAttributeUniquer().registerSingletonStorageType<AttributeStorage>(
      id,
      [&](AttributeStorage *storage) { storage->initialize(AbstractAttribute::lookup(id, ctx)); });
}
}  // namespace detail

KovaContext *Type::getContext() const {
  // A type does not take the context from a field here but reaches it through its dialect, so the
  // dialect must still be alive. Attributes work the same way.
  return getDialect().getContext();
}
KovaContext *Attribute::getContext() const {
  return getDialect().getContext();
}

}  // namespace kova
