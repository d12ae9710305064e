// Dialects, dialect interfaces and the dialect registry.
#include "kova/IR/Dialect.h"

#include "kova/IR/DialectImplementation.h"

#include <algorithm>
#include <cctype>

namespace kova {

Dialect::Dialect(StringRef name, KovaContext *context, TypeID id)
    : name(name), dialectID(id), context(context) {}

Dialect::~Dialect() = default;

bool Dialect::isValidNamespace(StringRef str) {
  // `my_ops1` is accepted; the empty string, `1ops` and `my.ops` are not. The casts are needed
  // because the <cctype> functions are undefined for negative char values.
  if (str.empty() || std::isdigit(static_cast<unsigned char>(str.front())))
    return false;
  return std::all_of(str.begin(), str.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

Operation *Dialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                        Location loc) {
  // The default creates no operation; callers must expect null from a dialect that does not
  // override this.
  return nullptr;
}

Attribute Dialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  // A dialect with attributes of its own must override this. The default reports an error at the
  // name and returns a null attribute as the sign of failure.
  parser.emitError(parser.getNameLoc())
      << "dialect '" << getNamespace() << "' provides no attribute parsing hook";
  return Attribute();
}

void Dialect::printAttribute(Attribute attr, DialectAsmPrinter &printer) const {}

Type Dialect::parseType(DialectAsmParser &parser) const {
  parser.emitError(parser.getNameLoc())
      << "dialect '" << getNamespace() << "' provides no type parsing hook";
  return Type();
}

void Dialect::printType(Type type, DialectAsmPrinter &printer) const {}

LogicalResult Dialect::verifyOperationAttribute(Operation *op, NamedAttribute attribute) {
  // Accepts every attribute unless a dialect overrides it.
  return success();
}

DialectInterface *Dialect::getRegisteredInterface(TypeID interfaceID) {
  for (auto &interface : interfaces)
    if (interface->getID() == interfaceID)
      return interface.get();
  return nullptr;
}

void Dialect::addInterface(std::unique_ptr<DialectInterface> interface) {
  // The first interface with a given ID stays; a later one is destroyed on return.
  if (getRegisteredInterface(interface->getID()))
    return;
  interfaces.push_back(std::move(interface));
}

DialectInterface::~DialectInterface() = default;

//===----------------------------------------------------------------------===//
// DialectRegistry
//===----------------------------------------------------------------------===//

DialectRegistry::DialectRegistry() = default;
DialectRegistry::~DialectRegistry() = default;

void DialectRegistry::insert(TypeID typeID, StringRef name, const DialectAllocatorFunction &ctor) {
  // emplace() leaves an existing entry alone, so the first registration of a name wins, even if a
  // later one has another TypeID.
  registry.emplace(name.str(), std::make_pair(typeID, ctor));
}

const DialectAllocatorFunction *DialectRegistry::getDialectAllocator(StringRef name) const {
  auto it = registry.find(std::string_view(name));
  // Points into the registry's own entry, so it must not be used after the registry is gone.
  return it == registry.end() ? nullptr : &it->second.second;
}

void DialectRegistry::appendTo(DialectRegistry &destination) const {
  // Appending a registry to itself would insert into the map being iterated. For names present in
  // both, the destination keeps its own entry.
  if (&destination == this)
    return;
  for (const auto &entry : registry)
    destination.registry.emplace(entry.first, entry.second);
}

std::vector<StringRef> DialectRegistry::getDialectNames() const {
  std::vector<StringRef> names;
  for (const auto &entry : registry)
    names.push_back(entry.first);
  return names;
}

bool DialectRegistry::isSubsetOf(const DialectRegistry &other) const {
  // Compares names only, not TypeIDs or allocators. An empty registry is a subset of any other.
  for (const auto &entry : registry)
    if (!other.registry.count(entry.first))
      return false;
  return true;
}

}  // namespace kova
