// KovaContext: the owner of everything shared by the IR of one compilation:
// the uniqued types and attributes, the dialect registry and the loaded
// dialects, the registered operations, the diagnostic engine, the resource
// blob manager, and a slot for the rewrite listener of the rewriting layer.
// Type/attribute creation, dialect loading and the blob manager are safe to
// use from several threads at once; IR objects themselves are not shared.
#ifndef KOVA_IR_KOVACONTEXT_H
#define KOVA_IR_KOVACONTEXT_H

#include "kova/IR/Export.h"
#include "kova/IR/TypeID.h"
#include "ruda/ArrayRef.h"
#include "ruda/STLExtras.h"
#include "ruda/StringRef.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kova {

using ruda::ArrayRef;
using ruda::StringRef;

class DiagnosticEngine;
class Dialect;
class DialectRegistry;
class DialectResourceBlobManager;
class InFlightDiagnostic;
class Location;
class OpBuilderListener;
class RegisteredOperationName;
class StorageUniquer;
struct KovaContextImpl;

class KOVA_EXPORT KovaContext {
public:
  enum class Threading { DISABLED, ENABLED };

  /// A context with the builtin dialect loaded.
  explicit KovaContext(Threading multithreading = Threading::ENABLED);
  explicit KovaContext(const DialectRegistry &registry,
                       Threading multithreading = Threading::ENABLED);
  ~KovaContext();
  KovaContext(const KovaContext &) = delete;
  KovaContext &operator=(const KovaContext &) = delete;

  //===--------------------------------------------------------------------===//
  // Dialects
  //===--------------------------------------------------------------------===//

  /// The loaded dialects, sorted by namespace.
  std::vector<Dialect *> getLoadedDialects();
  const DialectRegistry &getDialectRegistry();
  /// Adds the registry's dialects to those this context can load.
  void appendDialectRegistry(const DialectRegistry &registry);
  /// The namespaces of the dialects the registry offers, sorted.
  std::vector<StringRef> getAvailableDialects();

  /// The loaded dialect of namespace `name`, or null when not loaded.
  Dialect *getLoadedDialect(StringRef name);
  template <typename T>
  T *getLoadedDialect() {
    return static_cast<T *>(getLoadedDialect(T::getDialectNamespace()));
  }
  /// Loads the dialect of namespace `name` from the registry (null when the
  /// registry does not know it).
  Dialect *getOrLoadDialect(StringRef name);
  template <typename T>
  T *getOrLoadDialect() {
    return static_cast<T *>(getOrLoadDialect(T::getDialectNamespace(), TypeID::get<T>(), [this]() {
      std::unique_ptr<Dialect> dialect(new T(this));
      return dialect;
    }));
  }
  template <typename... DialectsT>
  void loadDialect() {
    (getOrLoadDialect<DialectsT>(), ...);
  }
  void loadAllAvailableDialects();
  /// Loads `dialectNamespace` with `ctor` unless loaded; used by the typed
  /// getOrLoadDialect and registries.
  Dialect *getOrLoadDialect(StringRef dialectNamespace, TypeID dialectID,
                            ruda::function_ref<std::unique_ptr<Dialect>()> ctor);

  /// Whether operations of unknown dialects or unknown names are accepted.
  bool allowsUnregisteredDialects();
  void allowUnregisteredDialects(bool allow = true);

  //===--------------------------------------------------------------------===//
  // Threading
  //===--------------------------------------------------------------------===//

  bool isMultithreadingEnabled();
  void disableMultithreading(bool disable = true);
  void enableMultithreading(bool enable = true) { disableMultithreading(!enable); }

  //===--------------------------------------------------------------------===//
  // Operations
  //===--------------------------------------------------------------------===//

  /// The registered operation named `name`, if any.
  std::optional<RegisteredOperationName> getRegisteredOperation(StringRef name);
  /// Every registered operation, sorted by name.
  std::vector<RegisteredOperationName> getRegisteredOperations();
  /// Whether `name` is a registered operation.
  bool isOperationRegistered(StringRef name);

  //===--------------------------------------------------------------------===//
  // Diagnostics, resources, rewriting
  //===--------------------------------------------------------------------===//

  DiagnosticEngine &getDiagEngine();
  /// The blobs behind dense_resource attributes.
  DialectResourceBlobManager &getResourceBlobManager();

  /// The listener that rewrite drivers notify when their configuration has
  /// none: the one pushed last on the calling thread for this context, else
  /// the one set for the context (null when neither). Safe to call from
  /// several threads.
  void setRewriteListener(OpBuilderListener *listener);
  OpBuilderListener *getRewriteListener();
  /// Puts `listener` in front of the context's for the calling thread only,
  /// until the matching pop; pushes nest. A pass instrumentation gives the
  /// passes of each thread a listener this way, for the time of each pass.
  void pushThreadRewriteListener(OpBuilderListener *listener);
  void popThreadRewriteListener();

  //===--------------------------------------------------------------------===//
  // Internals
  //===--------------------------------------------------------------------===//

  StorageUniquer &getTypeUniquer();
  StorageUniquer &getAttributeUniquer();
  KovaContextImpl &getImpl() { return *impl; }

private:
  std::unique_ptr<KovaContextImpl> impl;
};

}  // namespace kova

#endif  // KOVA_IR_KOVACONTEXT_H
