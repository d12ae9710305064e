// Value parsing and printing for command-line flags and pass options:
// cl::parser<T> turns the text of one option value into a T (or an error
// message) and prints a T back, for bool, the integer types, floating point,
// std::string and enumerations given as a table of names. The option classes
// of the pass infrastructure and the tools' flags are built on these.
#ifndef RUDA_COMMANDLINE_H
#define RUDA_COMMANDLINE_H

#include "ruda/ArrayRef.h"
#include "ruda/Compiler.h"
#include "ruda/LogicalResult.h"
#include "ruda/STLExtras.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"
#include "ruda/raw_ostream.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>

namespace ruda::cl {

//===----------------------------------------------------------------------===//
// Enumeration tables
//===----------------------------------------------------------------------===//

/// One named value of an enumeration option.
struct OptionEnumValue {
  StringRef name;
  int value;
  StringRef description;
};

/// `clEnumValN(Kind::Fast, "fast", "Run quickly")`
#define clEnumValN(ENUMVAL, FLAGNAME, DESC)   \
  ::ruda::cl::OptionEnumValue {               \
    FLAGNAME, static_cast<int>(ENUMVAL), DESC \
  }
/// `clEnumVal(fast, "Run quickly")`: the enumerator's own name is the flag.
#define clEnumVal(ENUMVAL, DESC)                \
  ::ruda::cl::OptionEnumValue {                 \
#ENUMVAL, static_cast < int>(ENUMVAL), DESC \
  }

/// The list of named values given to an enumeration option.
class ValuesClass {
public:
  ValuesClass(std::initializer_list<OptionEnumValue> list) : values(list.begin(), list.end()) {}

  ArrayRef<OptionEnumValue> getValues() const { return values; }

  /// Adds every value to the option's parser.
  template <typename Opt>
  void apply(Opt &option) const {
    for (const OptionEnumValue &v : values)
      option.getParser().addLiteralOption(v.name, v.value, v.description);
  }

private:
  SmallVector<OptionEnumValue, 4> values;
};

/// `cl::values(clEnumValN(...), clEnumValN(...))`
template <typename... Opts>
ValuesClass values(Opts... options) {
  return ValuesClass({options...});
}

//===----------------------------------------------------------------------===//
// Option modifiers
//===----------------------------------------------------------------------===//

/// The description of an option: `cl::desc("Run quickly")`.
struct desc {
  explicit desc(StringRef description) : description(description) {}
  StringRef description;
};

/// The initial value of an option: `cl::init(false)`.
template <typename T>
struct initializer {
  T value;
};
template <typename T>
initializer<std::decay_t<const T>> init(const T &value) {
  return initializer<std::decay_t<const T>>{value};
}

//===----------------------------------------------------------------------===//
// Parsers. Each has `LogicalResult parse(argName, text, T &out,
// std::string &error)` (failure with `error` set) and
// `void print(raw_ostream &, const T &)`.
//===----------------------------------------------------------------------===//

/// The message for an unparsable option value: "invalid value 'TEXT' for
/// option 'NAME': expected WHAT".
RUDA_EXPORT std::string invalidValueMessage(StringRef argName, StringRef text, StringRef expected);

/// The parser of enumerations (and of any type given by a table of names):
/// the text must be exactly one of the names.
template <typename T>
class parser {
public:
  struct Literal {
    StringRef name;
    T value;
    StringRef description;
  };

  parser() = default;
  explicit parser(const ValuesClass &values) { addValues(values); }

  template <typename V>
  void addLiteralOption(StringRef name, const V &value, StringRef description) {
    literals.push_back(Literal{name, static_cast<T>(value), description});
  }
  void addValues(const ValuesClass &values) {
    for (const OptionEnumValue &v : values.getValues())
      addLiteralOption(v.name, v.value, v.description);
  }
  ArrayRef<Literal> getLiterals() const { return literals; }

  LogicalResult parse(StringRef argName, StringRef text, T &out, std::string &error) const {
    for (const Literal &literal : literals) {
      if (literal.name == text) {
        out = literal.value;
        return success();
      }
    }
    std::string expected = "one of ";
    for (size_t i = 0; i < literals.size(); ++i) {
      if (i)
        expected += ", ";
      expected += literals[i].name;
    }
    if (literals.empty())
      expected = "a named value, but none are defined";
    error = invalidValueMessage(argName, text, expected);
    return failure();
  }

  /// The name of `value`, or "<unknown>" when it has none.
  void print(raw_ostream &os, const T &value) const {
    for (const Literal &literal : literals) {
      if (literal.value == value) {
        os << literal.name;
        return;
      }
    }
    os << "<unknown>";
  }

private:
  SmallVector<Literal, 4> literals;
};

/// "true", "false", "1" and "0" (and the capitalised words); the empty text
/// means true, so a bare `--flag` switches it on.
template <>
class RUDA_EXPORT parser<bool> {
public:
  LogicalResult parse(StringRef argName, StringRef text, bool &out, std::string &error) const;
  void print(raw_ostream &os, const bool &value) const { os << (value ? "true" : "false"); }
};

namespace detail {
RUDA_EXPORT LogicalResult parseSigned(StringRef argName, StringRef text, long long min,
                                      long long max, long long &out, std::string &error);
RUDA_EXPORT LogicalResult parseUnsigned(StringRef argName, StringRef text, unsigned long long max,
                                        unsigned long long &out, std::string &error);
}  // namespace detail

/// Integers of every width, in decimal or with a 0x, 0b, 0o or leading-0
/// (octal) prefix; signed types take a leading '-'. A value outside the
/// type's range is an error, not a wrap-around.
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) class parser<T> {
public:
  LogicalResult parse(StringRef argName, StringRef text, T &out, std::string &error) const {
    if constexpr (std::is_signed_v<T>) {
      long long value;
      if (failed(detail::parseSigned(argName, text, std::numeric_limits<T>::min(),
                                     std::numeric_limits<T>::max(), value, error)))
        return failure();
      out = static_cast<T>(value);
    } else {
      unsigned long long value;
      if (failed(detail::parseUnsigned(argName, text, std::numeric_limits<T>::max(), value, error)))
        return failure();
      out = static_cast<T>(value);
    }
    return success();
  }
  void print(raw_ostream &os, const T &value) const {
    if constexpr (std::is_signed_v<T>)
      os << static_cast<long long>(value);
    else
      os << static_cast<unsigned long long>(value);
  }
};

/// Decimal or scientific notation, "inf" and "nan" as strtod reads them.
template <>
class RUDA_EXPORT parser<double> {
public:
  LogicalResult parse(StringRef argName, StringRef text, double &out, std::string &error) const;
  void print(raw_ostream &os, const double &value) const { os << value; }
};

template <>
class RUDA_EXPORT parser<float> {
public:
  LogicalResult parse(StringRef argName, StringRef text, float &out, std::string &error) const;
  void print(raw_ostream &os, const float &value) const { os << value; }
};

/// Any text, taken as it is.
template <>
class RUDA_EXPORT parser<std::string> {
public:
  LogicalResult parse(StringRef, StringRef text, std::string &out, std::string &) const {
    out = text.str();
    return success();
  }
  void print(raw_ostream &os, const std::string &value) const { os << value; }
};

//===----------------------------------------------------------------------===//
// Lists
//===----------------------------------------------------------------------===//

/// Scans option text: calls `atTopLevel(i)` for each character of `text`
/// that stands outside quotes ('...' or "...") and outside brackets ({...},
/// [...], (...)), the quote and bracket characters themselves excepted,
/// until it returns true. Fails, with `error` set, on an unterminated quote
/// or unbalanced brackets met before then; the messages quote `text`.
RUDA_EXPORT LogicalResult scanOptionText(StringRef text, function_ref<bool(size_t)> atTopLevel,
                                         std::string &error);

/// Splits `text` at the commas that are outside quotes ('...' or "...") and
/// outside brackets ({...}, [...], (...)), so an element may itself be a
/// nested list or a quoted string containing commas. Elements are not
/// trimmed or unquoted; the empty text gives no elements. Fails, with
/// `error` set, on an unterminated quote or unbalanced brackets.
RUDA_EXPORT LogicalResult splitOptionList(StringRef text, SmallVectorImpl<StringRef> &elements,
                                          std::string &error);

}  // namespace ruda::cl

#endif  // RUDA_COMMANDLINE_H
