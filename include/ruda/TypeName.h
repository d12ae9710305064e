// The name of a C++ class as its source spells it, without RTTI: the
// default debug name of rewrite patterns and the name of passes written
// with PassWrapper.
#ifndef RUDA_TYPENAME_H
#define RUDA_TYPENAME_H

#include "ruda/Compiler.h"
#include "ruda/StringRef.h"

namespace ruda {

namespace detail {
/// The type named by `T = ...` in a `__PRETTY_FUNCTION__` text, without the
/// namespaces outside its template arguments.
RUDA_EXPORT StringRef stripTypeNameQualifiers(StringRef prettyFunction);
}  // namespace detail

/// "FoldTranspose", "ConvertTosaOp<kova::tosa::AddOp>".
template <typename T>
StringRef getTypeName() {
  return detail::stripTypeNameQualifiers(__PRETTY_FUNCTION__);
}

}  // namespace ruda

#endif  // RUDA_TYPENAME_H
