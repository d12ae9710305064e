// Dialect: a namespace of operations, types and attributes, loaded into a
// context; DialectRegistry: the dialects a context may load on demand.
//
// HOW TO DEFINE A DIALECT
//
//   class TosaDialect : public Dialect {
//   public:
//     explicit TosaDialect(KovaContext *ctx)
//         : Dialect(getDialectNamespace(), ctx, TypeID::get<TosaDialect>()) {
//       addOperations<AddOp, ConstOp, ...>();   // see OpDefinition.h
//       addTypes<ShapeType, MxInt8Type>();      // see Types.h
//       addAttributes<TargetEnvAttr, ...>();    // see Attributes.h
//     }
//     static constexpr StringRef getDialectNamespace() { return "tosa"; }
//     // Text form of the dialect's own types/attributes (`!tosa.shape<3>`,
//     // `#tosa.nan_mode<IGNORE>`): the parser hands over the text after the
//     // prefix `!tosa.` / `#tosa.`, starting at the mnemonic.
//     Type parseType(DialectAsmParser &parser) const override;
//     void printType(Type type, DialectAsmPrinter &printer) const override;  // prints
//     Attribute parseAttribute(DialectAsmParser &parser, Type type) const override;
//     void printAttribute(Attribute attr, DialectAsmPrinter &printer) const override;
//     // Builds a constant operation for a folded value (greedy rewriting).
//     Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
//                                    Location loc) override;
//   };
//   KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::TosaDialect)
//
// The printer writes `!tosa.` / `#tosa.` itself and then calls
// printType/printAttribute, which print the mnemonic and parameters
// (`shape<3>`). Make it loadable with `registry.insert<TosaDialect>()` or
// `ctx.getOrLoadDialect<TosaDialect>()`. Dialect loading is thread-safe.
#ifndef KOVA_IR_DIALECT_H
#define KOVA_IR_DIALECT_H

#include "kova/IR/Attributes.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/OperationSupport.h"
#include "kova/IR/Types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kova {

class DialectAsmParser;
class DialectAsmPrinter;
class DialectInterface;
class OpBuilder;

class KOVA_EXPORT Dialect {
public:
  virtual ~Dialect();

  /// Whether `str` is a valid namespace (letters, digits, '_', not empty,
  /// not starting with a digit).
  static bool isValidNamespace(StringRef str);

  KovaContext *getContext() const { return context; }
  StringRef getNamespace() const { return name; }
  TypeID getTypeID() const { return dialectID; }

  /// Whether operations of this namespace that are not registered are
  /// accepted (as unregistered operations).
  bool allowsUnknownOperations() const { return unknownOpsAllowed; }
  bool allowsUnknownTypes() const { return unknownTypesAllowed; }

  /// Builds a constant-like operation holding `value` of `type`, or null.
  virtual Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                         Location loc);

  /// Parses the dialect's attribute after `#<namespace>.`; the default
  /// reports that the dialect has no attributes. `type` may be null.
  virtual Attribute parseAttribute(DialectAsmParser &parser, Type type) const;
  virtual void printAttribute(Attribute attr, DialectAsmPrinter &printer) const;
  /// Parses the dialect's type after `!<namespace>.`.
  virtual Type parseType(DialectAsmParser &parser) const;
  virtual void printType(Type type, DialectAsmPrinter &printer) const;

  /// Checks a discardable attribute whose name starts with this dialect's
  /// namespace, on any operation; the default accepts it.
  virtual LogicalResult verifyOperationAttribute(Operation *op, NamedAttribute attribute);

  /// Dialect interfaces (see DialectInterface).
  DialectInterface *getRegisteredInterface(TypeID interfaceID);
  template <typename InterfaceT>
  InterfaceT *getRegisteredInterface() {
    return static_cast<InterfaceT *>(getRegisteredInterface(InterfaceT::getInterfaceID()));
  }
  void addInterface(std::unique_ptr<DialectInterface> interface);
  template <typename... Args>
  void addInterfaces() {
    (addInterface(std::make_unique<Args>(this)), ...);
  }

protected:
  Dialect(StringRef name, KovaContext *context, TypeID id);

  template <typename... Args>
  void addOperations() {
    (RegisteredOperationName::insert<Args>(*this), ...);
  }
  template <typename... Args>
  void addTypes() {
    (addType<Args>(), ...);
  }
  template <typename... Args>
  void addAttributes() {
    (addAttribute<Args>(), ...);
  }
  void allowUnknownOperations(bool allow = true) { unknownOpsAllowed = allow; }
  void allowUnknownTypes(bool allow = true) { unknownTypesAllowed = allow; }

  /// Registers a type/attribute class description with the context.
  void addType(TypeID typeID, AbstractType &&typeInfo);
  void addAttribute(TypeID typeID, AbstractAttribute &&attrInfo);

private:
  template <typename T>
  void addType() {
    addType(T::getTypeID(), AbstractType::get<T>(*this));
    detail::TypeUniquer::registerType<T>(context);
  }
  template <typename T>
  void addAttribute() {
    addAttribute(T::getTypeID(), AbstractAttribute::get<T>(*this));
    detail::AttributeUniquer::registerAttribute<T>(context);
  }

  StringRef name;
  TypeID dialectID;
  KovaContext *context;
  bool unknownOpsAllowed = false;
  bool unknownTypesAllowed = false;
  std::vector<std::unique_ptr<DialectInterface>> interfaces;
};

/// An interface a dialect implements for a framework component (looked up by
/// TypeID with Dialect::getRegisteredInterface).
class KOVA_EXPORT DialectInterface {
public:
  virtual ~DialectInterface();
  Dialect *getDialect() const { return dialect; }
  KovaContext *getContext() const { return dialect->getContext(); }
  TypeID getID() const { return interfaceID; }

protected:
  DialectInterface(Dialect *dialect, TypeID id) : dialect(dialect), interfaceID(id) {}

private:
  Dialect *dialect;
  TypeID interfaceID;
};

namespace detail {
/// Base of concrete dialect interfaces: `class X : public
/// DialectInterfaceBase<X> { X(Dialect *d) : Base(d) {} ... };`.
template <typename ConcreteType, typename BaseT = DialectInterface>
class DialectInterfaceBase : public BaseT {
public:
  using Base = DialectInterfaceBase<ConcreteType, BaseT>;
  static TypeID getInterfaceID() { return TypeID::get<ConcreteType>(); }

protected:
  DialectInterfaceBase(Dialect *dialect) : BaseT(dialect, getInterfaceID()) {}
};
}  // namespace detail

/// Makes (or finds) a dialect in a context.
using DialectAllocatorFunction = std::function<Dialect *(KovaContext *)>;

/// The dialects that can be loaded, by namespace.
class KOVA_EXPORT DialectRegistry {
public:
  DialectRegistry();
  ~DialectRegistry();
  DialectRegistry(const DialectRegistry &) = default;
  DialectRegistry &operator=(const DialectRegistry &) = default;

  template <typename ConcreteDialect>
  void insert() {
    insert(TypeID::get<ConcreteDialect>(), ConcreteDialect::getDialectNamespace(),
           [](KovaContext *ctx) -> Dialect * { return ctx->getOrLoadDialect<ConcreteDialect>(); });
  }
  template <typename ConcreteDialect, typename OtherDialect, typename... MoreDialects>
  void insert() {
    insert<ConcreteDialect>();
    insert<OtherDialect, MoreDialects...>();
  }
  /// Adds a dialect; an entry of the same namespace is kept.
  void insert(TypeID typeID, StringRef name, const DialectAllocatorFunction &ctor);

  /// The allocator for `name`, or null.
  const DialectAllocatorFunction *getDialectAllocator(StringRef name) const;
  /// Adds this registry's entries to `destination`.
  void appendTo(DialectRegistry &destination) const;
  void merge(const DialectRegistry &other) { other.appendTo(*this); }
  /// The namespaces, sorted.
  std::vector<StringRef> getDialectNames() const;
  bool empty() const { return registry.empty(); }
  bool isSubsetOf(const DialectRegistry &other) const;

private:
  std::map<std::string, std::pair<TypeID, DialectAllocatorFunction>, std::less<>> registry;
};

}  // namespace kova

#endif  // KOVA_IR_DIALECT_H
