// Compiler-specific helpers of the Ruda support library: symbol export and
// the internal-invariant assertion.
#ifndef RUDA_COMPILER_H
#define RUDA_COMPILER_H

// Symbols are hidden by default; public names of a shared library carry this.
#define RUDA_EXPORT __attribute__((visibility("default")))

#define RUDA_LIKELY(x) __builtin_expect(!!(x), 1)
#define RUDA_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace ruda {
[[noreturn]] RUDA_EXPORT void reportFatalInternalError(const char *msg, const char *file, int line);
/// An allocation failed: calls the handler of std::set_new_handler, as a
/// failing operator new would, so a program that installs one (to report
/// the failure and exit) handles every allocation alike; without one, or
/// when it returns, a fatal error.
[[noreturn]] RUDA_EXPORT void reportOutOfMemory(const char *file, int line);
}  // namespace ruda

// Checks an internal invariant; never used for what outside input can cause.
#define ruda_assert(cond, msg)                                   \
  do {                                                           \
    if (RUDA_UNLIKELY(!(cond)))                                  \
      ::ruda::reportFatalInternalError(msg, __FILE__, __LINE__); \
  } while (false)

#define ruda_unreachable(msg) ::ruda::reportFatalInternalError(msg, __FILE__, __LINE__)

#endif  // RUDA_COMPILER_H
