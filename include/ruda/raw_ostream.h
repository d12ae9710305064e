// Output streams. raw_ostream is a small, fast alternative to std::ostream:
// a buffer in front of one virtual write_impl. Concrete streams write to a
// std::string, a SmallVector<char>, a file descriptor or nowhere. errs() is
// unbuffered: each write or << is exactly one write to the descriptor, so a
// message composed into one string and written once reaches stderr in one
// piece.
#ifndef RUDA_RAW_OSTREAM_H
#define RUDA_RAW_OSTREAM_H

#include "ruda/Compiler.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace ruda {

class RUDA_EXPORT raw_ostream {
public:
  raw_ostream(const raw_ostream &) = delete;
  void operator=(const raw_ostream &) = delete;
  virtual ~raw_ostream();

  /// The position in the output: bytes written so far, buffered included.
  uint64_t tell() const { return current_pos() + getNumBytesInBuffer(); }

  /// Writes out whatever is buffered.
  void flush() {
    if (outBufCur != outBufStart)
      flushNonEmpty();
  }

  /// Switches to writing every piece straight through (flushes first).
  void SetUnbuffered();
  /// Uses a buffer of `size` bytes (a default when 0).
  void SetBufferSize(size_t size);
  size_t GetBufferSize() const;

  /// Flushes `tied` before anything is written to this stream.
  void tie(raw_ostream *tied) { tiedStream = tied; }

  raw_ostream &write(const char *ptr, size_t size);
  raw_ostream &write(unsigned char c);

  raw_ostream &operator<<(char c) {
    if (outBufCur >= outBufEnd)
      return write(static_cast<unsigned char>(c));
    *outBufCur++ = c;
    return *this;
  }
  raw_ostream &operator<<(unsigned char c) { return *this << static_cast<char>(c); }
  raw_ostream &operator<<(signed char c) { return *this << static_cast<char>(c); }
  raw_ostream &operator<<(StringRef str) {
    size_t size = str.size();
    if (size > static_cast<size_t>(outBufEnd - outBufCur))
      return write(str.data(), size);
    if (size) {
      std::memcpy(outBufCur, str.data(), size);
      outBufCur += size;
    }
    return *this;
  }
  raw_ostream &operator<<(const char *str) { return *this << StringRef(str); }
  raw_ostream &operator<<(const std::string &str) { return *this << StringRef(str); }
  raw_ostream &operator<<(std::string_view str) { return *this << StringRef(str); }
  raw_ostream &operator<<(unsigned long n);
  raw_ostream &operator<<(long n);
  raw_ostream &operator<<(unsigned long long n);
  raw_ostream &operator<<(long long n);
  raw_ostream &operator<<(unsigned int n) { return *this << static_cast<unsigned long>(n); }
  raw_ostream &operator<<(int n) { return *this << static_cast<long>(n); }
  raw_ostream &operator<<(unsigned short n) { return *this << static_cast<unsigned long>(n); }
  raw_ostream &operator<<(short n) { return *this << static_cast<long>(n); }
  /// Prints with printf's %g.
  raw_ostream &operator<<(double d);
  raw_ostream &operator<<(float f) { return *this << static_cast<double>(f); }
  /// Prints the address in hexadecimal with a 0x prefix.
  raw_ostream &operator<<(const void *ptr);
  raw_ostream &operator<<(std::nullptr_t) { return *this << static_cast<const void *>(nullptr); }

  /// Lower-case hexadecimal without a prefix.
  raw_ostream &write_hex(unsigned long long n);
  /// Writes `str` with \\, \t, \n, \" and non-printable characters escaped
  /// (as \xx octal-free hex pairs when `useHexEscapes`, else as 3-digit octal).
  raw_ostream &write_escaped(StringRef str, bool useHexEscapes = false);
  /// Writes `numSpaces` spaces.
  raw_ostream &indent(unsigned numSpaces);
  raw_ostream &write_zeros(unsigned numZeros);

protected:
  /// `unbuffered` streams pass every write straight to write_impl.
  explicit raw_ostream(bool unbuffered = false);

  /// Writes bytes to the underlying sink; the one thing a stream must define.
  /// A buffered subclass flushes in its own destructor, while this still works.
  virtual void write_impl(const char *ptr, size_t size) = 0;
  /// The number of bytes passed to write_impl so far.
  virtual uint64_t current_pos() const = 0;
  /// The buffer size a buffered stream of this kind should use.
  virtual size_t preferred_buffer_size() const;

  size_t getNumBytesInBuffer() const { return static_cast<size_t>(outBufCur - outBufStart); }

private:
  void flushNonEmpty();
  void copyToBuffer(const char *ptr, size_t size);
  void setBuffer(char *start, size_t size, bool owned);

  char *outBufStart = nullptr;
  char *outBufEnd = nullptr;
  char *outBufCur = nullptr;
  bool ownsBuffer = false;
  bool unbuffered;
  raw_ostream *tiedStream = nullptr;
};

/// Appends to a std::string, which therefore is always up to date.
class RUDA_EXPORT raw_string_ostream : public raw_ostream {
public:
  explicit raw_string_ostream(std::string &str) : raw_ostream(/*unbuffered=*/true), target(str) {}
  ~raw_string_ostream() override;
  std::string &str() { return target; }
  void reserveExtraSpace(uint64_t extra) { target.reserve(target.size() + extra); }

private:
  void write_impl(const char *ptr, size_t size) override;
  uint64_t current_pos() const override { return target.size(); }
  std::string &target;
};

/// Appends to a SmallVector<char>, which therefore is always up to date.
class RUDA_EXPORT raw_svector_ostream : public raw_ostream {
public:
  explicit raw_svector_ostream(SmallVectorImpl<char> &vec)
      : raw_ostream(/*unbuffered=*/true), target(vec) {}
  ~raw_svector_ostream() override;
  StringRef str() const { return StringRef(target.data(), target.size()); }

private:
  void write_impl(const char *ptr, size_t size) override;
  uint64_t current_pos() const override { return target.size(); }
  SmallVectorImpl<char> &target;
};

/// Writes to a file descriptor. Failures do not stop the program: they set
/// an error (`has_error`, `error`) and later writes are dropped. The owner
/// asks after the last flush or close; an error nobody asked about (nor
/// cleared) is reported by the destructor on standard error, which then ends
/// the program with exit status 1 rather than lose it silently.
class RUDA_EXPORT raw_fd_ostream : public raw_ostream {
public:
  /// Writes to `fd`; closes it on destruction when `shouldClose`.
  raw_fd_ostream(int fd, bool shouldClose, bool unbuffered = false);
  /// Creates or truncates the file at `path` ("-" is standard output). On
  /// failure `ec` is set and the stream discards what it is given.
  raw_fd_ostream(StringRef path, std::error_code &ec);
  ~raw_fd_ostream() override;

  /// Flushes and closes the descriptor (when owned); a failing close is an
  /// error like a failing write.
  void close();
  /// The first error of the stream; asking marks it as seen.
  bool has_error() const {
    errorSeen = errorSeen || ec;
    return static_cast<bool>(ec);
  }
  std::error_code error() const {
    errorSeen = errorSeen || ec;
    return ec;
  }
  void clear_error() {
    ec = std::error_code();
    errorSeen = false;
  }
  int get_fd() const { return fd; }

private:
  void write_impl(const char *ptr, size_t size) override;
  uint64_t current_pos() const override { return pos; }
  size_t preferred_buffer_size() const override;

  int fd;
  bool shouldClose;
  uint64_t pos = 0;
  std::error_code ec;
  mutable bool errorSeen = false;
};

/// Discards everything.
class RUDA_EXPORT raw_null_ostream : public raw_ostream {
public:
  raw_null_ostream() : raw_ostream(/*unbuffered=*/true) {}
  ~raw_null_ostream() override;

private:
  void write_impl(const char *ptr, size_t size) override;
  uint64_t current_pos() const override { return pos; }
  uint64_t pos = 0;
};

/// Standard output, buffered; flushed on flush() and at exit.
RUDA_EXPORT raw_fd_ostream &outs();
/// Standard error, unbuffered (one write per piece); flushes outs() before
/// each write so interleaved output keeps its order.
RUDA_EXPORT raw_fd_ostream &errs();
/// A stream that discards everything.
RUDA_EXPORT raw_ostream &nulls();

}  // namespace ruda

#endif  // RUDA_RAW_OSTREAM_H
