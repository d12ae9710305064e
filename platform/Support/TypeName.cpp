// Class names from the compiler's function signature text.
#include "ruda/TypeName.h"

namespace ruda {

StringRef detail::stripTypeNameQualifiers(StringRef prettyFunction) {
  // GCC: "... getTypeName() [with T = ns::Name; StringRef = ...]";
  // clang: "... getTypeName() [T = ns::Name]".
  size_t start = prettyFunction.find("T = ");
  if (start == StringRef::npos)
    return prettyFunction;
  start += 4;
  size_t end = prettyFunction.find(';', start);
  if (end == StringRef::npos)
    end = prettyFunction.rfind(']');
  if (end == StringRef::npos || end < start)
    end = prettyFunction.size();
  StringRef name = prettyFunction.slice(start, end).trim();
  // Drop the qualifiers that stand outside template arguments.
  int depth = 0;
  size_t nameStart = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<' || c == '(' || c == '{')
      ++depth;
    else if (c == '>' || c == ')' || c == '}')
      --depth;
    else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
      nameStart = i + 2;
  }
  return name.drop_front(nameStart);
}

}  // namespace ruda
