// The raw_ostream buffer logic, number formatting and the concrete streams.
#include "ruda/raw_ostream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace ruda {

//===----------------------------------------------------------------------===//
// raw_ostream
//===----------------------------------------------------------------------===//

raw_ostream::raw_ostream(bool unbuffered) : unbuffered(unbuffered) {}

raw_ostream::~raw_ostream() {
  // Derived streams flush in their own destructors, while write_impl still
  // exists; here only the buffer is released.
  if (ownsBuffer)
    delete[] outBufStart;
}

size_t raw_ostream::preferred_buffer_size() const {
  return 4096;
}

// Swaps the buffer without looking at its contents, so pending bytes must be flushed first, as
// SetUnbuffered and SetBufferSize do. With `owned` set, the stream later frees `start` with
// delete[], so it must come from new char[].
void raw_ostream::setBuffer(char *start, size_t size, bool owned) {
  if (ownsBuffer)
    delete[] outBufStart;
  outBufStart = start;
  outBufEnd = start ? start + size : nullptr;
  outBufCur = start;
  ownsBuffer = owned;
}

void raw_ostream::SetUnbuffered() {
  flush();
  setBuffer(nullptr, 0, false);
  unbuffered = true;
}

void raw_ostream::SetBufferSize(size_t size) {
  flush();
  if (size == 0)
    size = preferred_buffer_size();
  setBuffer(new char[size], size, true);
  unbuffered = false;
}

size_t raw_ostream::GetBufferSize() const {
  return static_cast<size_t>(outBufEnd - outBufStart);
}

void raw_ostream::flushNonEmpty() {
  // The length has to be taken before the cursor is reset. The bytes stay in place, so write_impl
  // can still read them from outBufStart.
  size_t length = static_cast<size_t>(outBufCur - outBufStart);
  outBufCur = outBufStart;
  if (tiedStream)
    tiedStream->flush();
  write_impl(outBufStart, length);
}

raw_ostream &raw_ostream::write(unsigned char c) {
  char ch = static_cast<char>(c);
  return write(&ch, 1);
}

raw_ostream &raw_ostream::write(const char *ptr, size_t size) {
  if (size == 0)
    return *this;
  if (RUDA_UNLIKELY(outBufCur == nullptr)) {
    if (unbuffered) {
      if (tiedStream)
        tiedStream->flush();
      write_impl(ptr, size);
      return *this;
    }
    // A buffered stream allocates its buffer on first use.
    size_t bufferSize = preferred_buffer_size();
    setBuffer(new char[bufferSize], bufferSize, true);
  }
  size_t room = static_cast<size_t>(outBufEnd - outBufCur);
  if (RUDA_UNLIKELY(size > room)) {
    if (outBufCur == outBufStart) {
      // Empty buffer and more than it holds: write through, keeping whole
      // multiples of the buffer size out of it.
      size_t bufferSize = GetBufferSize();
      // With a 4096-byte buffer and 10000 bytes, 10000 % 4096 is 1808: 8192 bytes go straight to
      // write_impl and 1808 are buffered. Since size exceeds the buffer here, bytesToWrite is at
      // least one full buffer and the remainder fits.
      size_t bytesToWrite = size - (size % bufferSize);
      if (tiedStream)
        tiedStream->flush();
      write_impl(ptr, bytesToWrite);
      copyToBuffer(ptr + bytesToWrite, size - bytesToWrite);
      return *this;
    }
    // Fill the buffer, flush it, and go round with the rest.
    copyToBuffer(ptr, room);
    flushNonEmpty();
    // The buffer is now empty, so the rest is either copied or written through, and the recursion
    // ends. With 96 bytes free in a 4096-byte buffer, a 5000-byte write copies 96, flushes, writes
    // 4096 directly and buffers 808.
    return write(ptr + room, size - room);
  }
  copyToBuffer(ptr, size);
  return *this;
}

// Does no bounds check: the caller must have made sure that size bytes fit between outBufCur and
// outBufEnd.
void raw_ostream::copyToBuffer(const char *ptr, size_t size) {
  if (size) {
    std::memcpy(outBufCur, ptr, size);
    outBufCur += size;
  }
}

// Digits are produced from the lowest up, so they are filled in from the end of the array. A
// 64-bit value has at most 20 digits, which 24 bytes hold; the do-while makes 0 print as "0".
raw_ostream &raw_ostream::operator<<(unsigned long long n) {
  char buffer[24];
  char *end = buffer + sizeof(buffer);
  char *cur = end;
  do {
    *--cur = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  return write(cur, static_cast<size_t>(end - cur));
}

raw_ostream &raw_ostream::operator<<(long long n) {
  char buffer[24];
  char *end = buffer + sizeof(buffer);
  char *cur = end;
  // The magnitude in unsigned arithmetic, so that INT64_MIN has one.
  unsigned long long magnitude =
      n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    *--cur = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  // There is room for the sign: the longest magnitude, 9223372036854775808, has 19 digits.
  if (n < 0)
    *--cur = '-';
  return write(cur, static_cast<size_t>(end - cur));
}

raw_ostream &raw_ostream::operator<<(unsigned long n) {
  return *this << static_cast<unsigned long long>(n);
}
raw_ostream &raw_ostream::operator<<(long n) {
  return *this << static_cast<long long>(n);
}

raw_ostream &raw_ostream::operator<<(double d) {
  char buffer[64];
  // %g keeps six significant digits, so 1234567.0 prints as 1.23457e+06, and the text may not read
  // back as the same double.
  int n = std::snprintf(buffer, sizeof(buffer), "%g", d);
  return write(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

raw_ostream &raw_ostream::operator<<(const void *ptr) {
  char buffer[24] = {'0', 'x'};
  size_t n = 2;
  uintptr_t value = reinterpret_cast<uintptr_t>(ptr);
  char digits[20];
  size_t nd = 0;
  // Digits come out lowest first and are then copied in reverse after the 0x prefix. A null
  // pointer gives one digit, 0x0.
  do {
    digits[nd++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value);
  while (nd)
    buffer[n++] = digits[--nd];
  return write(buffer, n);
}

raw_ostream &raw_ostream::write_hex(unsigned long long n) {
  char buffer[20];
  char *end = buffer + sizeof(buffer);
  char *cur = end;
  do {
    *--cur = "0123456789abcdef"[n & 15];
    n >>= 4;
  } while (n);
  return write(cur, static_cast<size_t>(end - cur));
}

raw_ostream &raw_ostream::write_escaped(StringRef str, bool useHexEscapes) {
  // Going through unsigned char keeps bytes from 0x80 up positive, so the shifts and table lookups
  // below stay in range.
  for (unsigned char c : str) {
    switch (c) {
      case '\\':
        *this << '\\' << '\\';
        break;
      case '\t':
        *this << '\\' << 't';
        break;
      case '\n':
        *this << '\\' << 'n';
        break;
      case '"':
        *this << '\\' << '"';
        break;
      default:
        if (c >= 0x20 && c < 0x7f) {
          *this << static_cast<char>(c);
          break;
        }
        if (useHexEscapes) {
          char esc[4] = {'\\', 'x', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
          write(esc, 4);
        } else {
          // The octal form has a fixed three digits, so a digit that follows in the text is not
          // taken as part of the escape. Byte 0x1b becomes \033, or \x1b in hex.
          char esc[4] = {'\\', static_cast<char>('0' + ((c >> 6) & 7)),
                         static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7))};
          write(esc, 4);
        }
    }
  }
  return *this;
}

raw_ostream &raw_ostream::indent(unsigned numSpaces) {
  static constexpr char spaces[] =
      "                                                                ";
  // The terminating null of the literal is not counted, or it would end up in the output.
  constexpr unsigned chunk = sizeof(spaces) - 1;
  while (numSpaces > chunk) {
    write(spaces, chunk);
    numSpaces -= chunk;
  }
  return write(spaces, numSpaces);
}

raw_ostream &raw_ostream::write_zeros(unsigned numZeros) {
  static constexpr char zeros[64] = {};
  // Writes null bytes, not '0' characters; 130 goes out as 64, 64 and 2.
  while (numZeros > sizeof(zeros)) {
    write(zeros, sizeof(zeros));
    numZeros -= sizeof(zeros);
  }
  return write(zeros, numZeros);
}

//===----------------------------------------------------------------------===//
// String and vector streams
//===----------------------------------------------------------------------===//

raw_string_ostream::~raw_string_ostream() {
  flush();
}
void raw_string_ostream::write_impl(const char *ptr, size_t size) {
  target.append(ptr, size);
}

raw_svector_ostream::~raw_svector_ostream() {
  flush();
}
void raw_svector_ostream::write_impl(const char *ptr, size_t size) {
  target.append(ptr, ptr + size);
}

raw_null_ostream::~raw_null_ostream() {
  flush();
}
void raw_null_ostream::write_impl(const char *, size_t size) {
  pos += size;
}

//===----------------------------------------------------------------------===//
// File-descriptor streams
//===----------------------------------------------------------------------===//

raw_fd_ostream::raw_fd_ostream(int fd, bool shouldClose, bool unbuffered)
    : raw_ostream(unbuffered), fd(fd), shouldClose(shouldClose) {
  if (fd < 0) {
    ec = std::error_code(EBADF, std::generic_category());
    // `this->` is needed, as the parameter of the same name hides the member.
    this->shouldClose = false;
  }
}

raw_fd_ostream::raw_fd_ostream(StringRef path, std::error_code &errorOut)
    : raw_ostream(false), fd(-1), shouldClose(false) {
  // The path - means standard output, which is left open because shouldClose stays false.
  if (path == "-") {
    fd = STDOUT_FILENO;
  } else {
    // open needs a null-terminated path, which a StringRef does not guarantee.
    std::string terminated = path.str();
    fd = ::open(terminated.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
      ec = std::error_code(errno, std::generic_category());
    else
      shouldClose = true;
  }
  errorOut = ec;
  errorSeen = static_cast<bool>(ec);  // the caller has been given it
}

raw_fd_ostream::~raw_fd_ostream() {
  bool standardError = fd == STDERR_FILENO;
  flush();
  // close can report a write error that earlier calls did not, so its result counts too; an error
  // already recorded is kept.
  if (shouldClose && fd >= 0 && ::close(fd) != 0 && !ec)
    ec = std::error_code(errno, std::generic_category());
  // A lost write must not pass for a success. Standard error has nowhere
  // else to report to, so its own errors are dropped.
  if (ec && !errorSeen && !standardError) {
    std::string message =
        "error: unchecked write error on an output stream: " + ec.message() + "\n";
    // Written straight to the descriptor, not through errs(), which may already be destroyed when
    // the static streams are torn down.
    ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    // _Exit ends the process at once, without running further static destructors or atexit
    // handlers.
    std::_Exit(1);
  }
}

void raw_fd_ostream::close() {
  flush();
  if (shouldClose && fd >= 0 && ::close(fd) != 0 && !ec)
    ec = std::error_code(errno, std::generic_category());
  shouldClose = false;
  fd = -1;
}

size_t raw_fd_ostream::preferred_buffer_size() const {
  return 16384;
}

void raw_fd_ostream::write_impl(const char *ptr, size_t size) {
  // The position counts bytes handed over, even those dropped after an error.
  pos += size;
  if (ec || fd < 0)
    return;
  // One write call unless the kernel takes less than everything.
  while (size > 0) {
    ssize_t written = ::write(fd, ptr, size);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN)
        continue;
      ec = std::error_code(errno, std::generic_category());
      return;
    }
    ptr += written;
    size -= static_cast<size_t>(written);
  }
}

raw_fd_ostream &outs() {
  static raw_fd_ostream stream(STDOUT_FILENO, /*shouldClose=*/false);
  return stream;
}

raw_fd_ostream &errs() {
  // outs() is constructed first, so it is destroyed after this stream.
  raw_fd_ostream &out = outs();
  // Unbuffered and tied to outs(), so a write here first flushes outs() and the two keep their
  // order on a shared terminal.
  static raw_fd_ostream stream(STDERR_FILENO, /*shouldClose=*/false, /*unbuffered=*/true);
  static const bool tied = (stream.tie(&out), true);
  (void)tied;
  return stream;
}

raw_ostream &nulls() {
  static raw_null_ostream stream;
  return stream;
}

}  // namespace ruda
