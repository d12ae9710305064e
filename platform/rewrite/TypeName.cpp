// Class names from the compiler's function signature text.
#include "kova/Rewrite/TypeName.h"

namespace kova {

ruda::StringRef detail::stripTypeNameQualifiers(ruda::StringRef prettyFunction) {
  // GCC: "... getTypeName() [with T = ns::Name; ruda::StringRef = ...]";
  // clang: "... getTypeName() [T = ns::Name]".
  size_t start = prettyFunction.find("T = ");
  if (start == ruda::StringRef::npos)
    return prettyFunction;
  start += 4;
  size_t end = prettyFunction.find(';', start);
  if (end == ruda::StringRef::npos)
    end = prettyFunction.rfind(']');
  if (end == ruda::StringRef::npos || end < start)
    end = prettyFunction.size();
  ruda::StringRef name = prettyFunction.slice(start, end).trim();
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

}  // namespace kova
