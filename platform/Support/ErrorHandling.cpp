// Reporting of broken internal invariants: one message on standard error,
// then abort, so a debugger or core dump catches the failing state.
#include "ruda/Compiler.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace ruda {

void reportFatalInternalError(const char *msg, const char *file, int line) {
  char buffer[1024];
  int n = std::snprintf(buffer, sizeof(buffer), "internal error: %s (at %s:%d)\n",
                        msg ? msg : "(no message)", file ? file : "?", line);
  if (n > 0) {
    size_t len =
        static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1;
    ssize_t ignored = ::write(STDERR_FILENO, buffer, len);
    (void)ignored;
  }
  std::abort();
}

void reportOutOfMemory(const char *file, int line) {
  if (std::new_handler handler = std::get_new_handler())
    handler();
  reportFatalInternalError("out of memory", file, line);
}

}  // namespace ruda
