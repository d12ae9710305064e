// SmallString<N>: a SmallVector<char, N> used as a growable string buffer,
// with string-like appending and a StringRef view.
#ifndef RUDA_SMALLSTRING_H
#define RUDA_SMALLSTRING_H

#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"

#include <string>

namespace ruda {

// Turns a character vector into a text buffer: appends and assignments copy the characters of a
// StringRef into the inherited storage, while comparisons, searches and substrings run on the view
// that str() builds from the current data pointer and size. Those views own nothing, so an append
// that grows the buffer leaves earlier ones dangling. No terminator is kept in the buffer until
// c_str() writes one.
template <unsigned N>
class SmallString : public SmallVector<char, N> {
public:
  SmallString() = default;
  SmallString(StringRef str) : SmallVector<char, N>(str.begin(), str.end()) {}
  SmallString(const char *str) : SmallString(StringRef(str)) {}
  SmallString(std::initializer_list<StringRef> refs) { append(refs); }
  template <typename InputIt>
  SmallString(InputIt first, InputIt last) : SmallVector<char, N>(first, last) {}

  void assign(StringRef str) {
    this->clear();
    append(str);
  }
  void append(StringRef str) { SmallVector<char, N>::append(str.begin(), str.end()); }
  void append(std::initializer_list<StringRef> refs) {
    for (StringRef r : refs)
      append(r);
  }
  // Declaring append in this class hides the base overloads, so the iterator and count forms are
  // forwarded explicitly.
  template <typename InputIt>
  requires(!std::is_integral_v<InputIt>) void append(InputIt first, InputIt last) {
    SmallVector<char, N>::append(first, last);
  }
  void append(size_t count, char c) { SmallVector<char, N>::append(count, c); }

  StringRef str() const { return StringRef(this->data(), this->size()); }
  operator StringRef() const { return str(); }
  explicit operator std::string() const { return str().str(); }

  /// A NUL-terminated pointer to the characters (the terminator is kept
  /// outside the size).
  const char *c_str() {
    // The push may reallocate, so this cannot be const and earlier pointers or views may dangle.
    // The pop restores the size but leaves the zero byte just past the end, where the next append
    // overwrites it.
    this->push_back('\0');
    this->pop_back();
    return this->data();
  }

  bool equals(StringRef rhs) const { return str().equals(rhs); }
  bool starts_with(StringRef prefix) const { return str().starts_with(prefix); }
  bool ends_with(StringRef suffix) const { return str().ends_with(suffix); }
  size_t find(char c, size_t from = 0) const { return str().find(c, from); }
  size_t find(StringRef s, size_t from = 0) const { return str().find(s, from); }
  // A start past the end is clamped and gives an empty view.
  StringRef substr(size_t start, size_t n = StringRef::npos) const {
    return str().substr(start, n);
  }

  SmallString &operator=(StringRef str) {
    assign(str);
    return *this;
  }
  SmallString &operator+=(StringRef str) {
    append(str);
    return *this;
  }
  SmallString &operator+=(char c) {
    this->push_back(c);
    return *this;
  }
};

template <unsigned N>
bool operator==(const SmallString<N> &lhs, StringRef rhs) {
  return lhs.str() == rhs;
}
template <unsigned N>
bool operator!=(const SmallString<N> &lhs, StringRef rhs) {
  return lhs.str() != rhs;
}

}  // namespace ruda

#endif  // RUDA_SMALLSTRING_H
