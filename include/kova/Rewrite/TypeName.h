// The name of a C++ class as its source spells it, without RTTI: the
// default debug name of rewrite patterns and the name of passes written
// with PassWrapper.
#ifndef KOVA_REWRITE_TYPENAME_H
#define KOVA_REWRITE_TYPENAME_H

#include "kova/Support/Export.h"
#include "ruda/StringRef.h"

namespace kova::detail {

/// The type named by `T = ...` in a `__PRETTY_FUNCTION__` text, without the
/// namespaces outside its template arguments.
KOVA_EXPORT ruda::StringRef stripTypeNameQualifiers(ruda::StringRef prettyFunction);

/// "FoldTranspose", "ConvertTosaOp<kova::tosa::AddOp>".
template <typename T>
ruda::StringRef getTypeName() {
  return stripTypeNameQualifiers(__PRETTY_FUNCTION__);
}

}  // namespace kova::detail

#endif  // KOVA_REWRITE_TYPENAME_H
