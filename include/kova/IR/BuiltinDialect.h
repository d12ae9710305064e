// The builtin dialect: the builtin types, attributes and locations, the
// module and unrealized-cast operations, and the resource blob manager
// interface. Every context loads it.
#ifndef KOVA_IR_BUILTINDIALECT_H
#define KOVA_IR_BUILTINDIALECT_H

#include "kova/IR/Dialect.h"
#include "kova/IR/DialectResourceBlobManager.h"

#include <memory>

namespace kova {

class KOVA_EXPORT BuiltinDialect : public Dialect {
public:
  explicit BuiltinDialect(KovaContext *context);
  ~BuiltinDialect() override;
  static constexpr StringRef getDialectNamespace() { return "builtin"; }

  /// The access to the context's blob manager for dense_resource handles.
  ResourceBlobManagerDialectInterface &getBlobManagerInterface() { return *blobInterface; }

private:
  std::unique_ptr<ResourceBlobManagerDialectInterface> blobInterface;
};

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::BuiltinDialect)

#endif  // KOVA_IR_BUILTINDIALECT_H
