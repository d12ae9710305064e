// The constant form of the two compliance tables: a list of rows, each either
// a KEYS row naming the operations that share the entries after it, or an
// entry row. An entry is written as one line of text,
//
//   "P1, P2, any of; 1.0: (i8, i8), (i16, i16); 1.1 draft: (i1, i1)"
//
// (requirements, combination, then runs of type tuples each opened by the
// version from which they are legal), and is encoded at compile time into a
// short string of byte codes, so that a malformed line fails the build and
// the tables cost no parsing when they are built. TosaProfileCompliance's
// constructor expands the rows into its maps.
#ifndef KOVA_LIB_COMPLIANCE_DATA_COMPLIANCETABLEROWS_H
#define KOVA_LIB_COMPLIANCE_DATA_COMPLIANCETABLEROWS_H

#include "ruda/ArrayRef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tosa_compliance {

/// The element types the tables use, as small codes.
enum TypeCode : uint8_t {
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width) code,
#include "kova/Dialect/Tosa/TosaElementTypes.def"
  numTypeCodes
};

inline constexpr std::string_view typeCodeNames[numTypeCodes] = {
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width) spelling,
#include "kova/Dialect/Tosa/TosaElementTypes.def"
};

/// An encoded entry, byte by byte:
///   number of requirements R, then R requirement values,
///   combination (1 any of, 2 all of),
///   number of tuples S, then S times: version (0: 1.0, 1: 1.1 draft),
///   length L, then L type codes.
using EntryCode = uint8_t;

/// One row of a table: `keys` (numKeys names) for a KEYS row, `entry` for an
/// entry row; the other is null.
struct Row {
  const std::string_view *keys;
  size_t numKeys;
  const EntryCode *entry;
};

namespace detail {

/// A string literal usable as a template argument.
template <size_t N>
struct FixedString {
  char text[N];
  constexpr FixedString(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i)
      text[i] = s[i];
  }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

/// Not constexpr: reaching it while encoding an entry makes the entry's
/// initializer non-constant, so a malformed line is a compile error here.
void malformedComplianceEntry();

/// Reads an entry line; see EntryCode. `N` bounds the encoded size: every
/// encoded byte stands for at least one character of the text.
template <size_t N>
class EntryEncoder {
public:
  consteval EntryEncoder(std::string_view text, char prefix) : text(text), prefix(prefix) {}

  consteval std::array<EntryCode, N> encode() {
    // Requirements up to the combination.
    size_t countAt = put(0);
    unsigned numRequirements = 0;
    while (!startsWith("any of") && !startsWith("all of")) {
      expect(prefix);
      put(readNumber());
      ++numRequirements;
      expect(", ");
    }
    out[countAt] = EntryCode(numRequirements);
    if (numRequirements == 0)
      malformedComplianceEntry();
    put(startsWith("any of") ? 1 : 2);
    pos += 6;
    // Runs of tuples.
    size_t tuplesAt = put(0);
    unsigned numTuples = 0;
    while (pos < text.size()) {
      expect("; ");
      EntryCode version = 0;
      if (startsWith("1.0: ")) {
        pos += 5;
      } else if (startsWith("1.1 draft: ")) {
        version = 1;
        pos += 11;
      } else {
        malformedComplianceEntry();
      }
      for (bool first = true; first || startsWith(", "); first = false) {
        if (!first)
          pos += 2;
        expect('(');
        put(version);
        size_t lengthAt = put(0);
        unsigned length = 0;
        for (bool firstType = true; firstType || startsWith(", "); firstType = false) {
          if (!firstType)
            pos += 2;
          put(readType());
          ++length;
        }
        expect(')');
        out[lengthAt] = EntryCode(length);
        ++numTuples;
      }
    }
    if (numTuples == 0 || numTuples > 255)
      malformedComplianceEntry();
    out[tuplesAt] = EntryCode(numTuples);
    return out;
  }

private:
  constexpr bool startsWith(std::string_view s) const { return text.substr(pos).starts_with(s); }
  constexpr void expect(std::string_view s) {
    if (!startsWith(s))
      malformedComplianceEntry();
    pos += s.size();
  }
  constexpr void expect(char c) {
    if (pos >= text.size() || text[pos] != c)
      malformedComplianceEntry();
    ++pos;
  }
  constexpr size_t put(unsigned value) {
    if (used >= N || value > 255)
      malformedComplianceEntry();
    out[used] = EntryCode(value);
    return used++;
  }
  constexpr unsigned readNumber() {
    unsigned value = 0;
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
      value = value * 10 + unsigned(text[pos++] - '0');
    if (pos == start || value > 255)
      malformedComplianceEntry();
    return value;
  }
  constexpr unsigned readType() {
    size_t end = pos;
    while (end < text.size() && text[end] != ',' && text[end] != ')')
      ++end;
    std::string_view name = text.substr(pos, end - pos);
    for (unsigned code = 0; code < numTypeCodes; ++code) {
      if (typeCodeNames[code] == name) {
        pos = end;
        return code;
      }
    }
    malformedComplianceEntry();
    return 0;
  }

  std::string_view text;
  char prefix;
  size_t pos = 0;
  size_t used = 0;
  std::array<EntryCode, N> out{};
};

template <char Prefix, FixedString Text>
inline constexpr std::array<EntryCode, sizeof(Text.text)> encodedEntry =
    EntryEncoder<sizeof(Text.text)>(Text.view(), Prefix).encode();

template <FixedString... Names>
inline constexpr std::string_view blockKeys[] = {Names.view()...};

}  // namespace detail

/// The rows of the two tables, in their written order.
ruda::ArrayRef<Row> getProfileRows();
ruda::ArrayRef<Row> getExtensionRows();

}  // namespace tosa_compliance

#define KEYS(...)                                                             \
  ::tosa_compliance::Row {                                                    \
    ::tosa_compliance::detail::blockKeys<__VA_ARGS__>,                        \
        std::size(::tosa_compliance::detail::blockKeys<__VA_ARGS__>), nullptr \
  }
#define PROFILE_ENTRY(text)                                               \
  ::tosa_compliance::Row {                                                \
    nullptr, 0, ::tosa_compliance::detail::encodedEntry<'P', text>.data() \
  }
#define EXTENSION_ENTRY(text)                                             \
  ::tosa_compliance::Row {                                                \
    nullptr, 0, ::tosa_compliance::detail::encodedEntry<'E', text>.data() \
  }

#endif  // KOVA_LIB_COMPLIANCE_DATA_COMPLIANCETABLEROWS_H
