// Helpers shared by the unit tests of the rewriting passes.
#ifndef KOVA_UNITTESTS_REWRITING_REWRITINGTESTSUPPORT_H
#define KOVA_UNITTESTS_REWRITING_REWRITINGTESTSUPPORT_H

#include "kova/IR/Types.h"
#include "ruda/raw_ostream.h"

#include <string>

namespace kova::testing {

/// The printed type; "<none>" for a null type.
inline std::string printType(Type type) {
  if (!type)
    return "<none>";
  std::string text;
  ruda::raw_string_ostream os(text);
  type.print(os);
  os.flush();
  return text;
}

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_REWRITING_REWRITINGTESTSUPPORT_H
