// The placeholder scanner behind formatv.
#include "ruda/FormatVariadic.h"

namespace ruda::detail {

// Copies fmt to the stream and replaces placeholders such as {0} with the argument of that index,
// printed by the matching entry in printers. Each round writes the text before the next brace and
// shortens fmt past what it handled. "{{" yields one brace, while an unclosed brace is copied as
// it stands.
void formatvImpl(raw_ostream &os, StringRef fmt, const FormatArgPrinter *printers,
                 const void *const *args, size_t numArgs) {
  while (!fmt.empty()) {
    size_t brace = fmt.find('{');
    if (brace == StringRef::npos) {
      os << fmt;
      return;
    }
    os << fmt.take_front(brace);
    fmt = fmt.drop_front(brace);
    if (fmt.starts_with("{{")) {
      os << '{';
      fmt = fmt.drop_front(2);
      continue;
    }
    size_t close = fmt.find('}');
    if (close == StringRef::npos) {
      os << fmt;
      return;
    }
    StringRef placeholder = fmt.take_front(close + 1);
    fmt = fmt.drop_front(close + 1);
    StringRef index = placeholder.drop_front().drop_back().trim();
    unsigned long long n;
    if (index.empty() || !(index[0] >= '0' && index[0] <= '9') ||
        getAsUnsignedInteger(index, 10, n) || n >= numArgs) {
      // An index that is not a number or is out of range leaves the placeholder visible in the
      // output.
      os << placeholder;
      continue;
    }
    printers[n](os, args[n]);
  }
}

}  // namespace ruda::detail
