// Parsing of option values and lists.
#include "ruda/CommandLine.h"

#include <cmath>

namespace ruda::cl {

// Turns option text into typed values and splits list options at their commas. The value parsers
// write out only on success and otherwise fill error through invalidValueMessage, so their
// messages share one form. The integer helpers add a range check to the general text conversions,
// and float reuses the double parser. List splitting hands a callback to scanOptionText, which
// tracks quotes and brackets and calls it only for characters outside both.
std::string invalidValueMessage(StringRef argName, StringRef text, StringRef expected) {
  std::string message;
  raw_string_ostream os(message);
  os << "invalid value '" << text << "' for option '" << argName << "': expected " << expected;
  return message;
}

LogicalResult parser<bool>::parse(StringRef argName, StringRef text, bool &out,
                                  std::string &error) const {
  // Empty text counts as true. Only the listed spellings match, so "yes" or "tRUE" is an error.
  if (text.empty() || text == "true" || text == "TRUE" || text == "True" || text == "1") {
    out = true;
    return success();
  }
  if (text == "false" || text == "FALSE" || text == "False" || text == "0") {
    out = false;
    return success();
  }
  error = invalidValueMessage(argName, text, "true, false, 1 or 0");
  return failure();
}

namespace detail {

LogicalResult parseSigned(StringRef argName, StringRef text, long long min, long long max,
                          long long &out, std::string &error) {
  long long value;
  // The conversion returns true on failure, and the || then stops before value is read unset.
  // Radix 0 takes the base from the prefix: "0x10" is 16 and "010" is 8.
  if (getAsSignedInteger(text, 0, value) || value < min || value > max) {
    std::string expected;
    raw_string_ostream os(expected);
    os << "an integer in [" << min << ", " << max << "]";
    error = invalidValueMessage(argName, text, expected);
    return failure();
  }
  out = value;
  return success();
}

LogicalResult parseUnsigned(StringRef argName, StringRef text, unsigned long long max,
                            unsigned long long &out, std::string &error) {
  unsigned long long value;
  // A minus sign is not a digit to this conversion, so "-1" is refused instead of wrapping to a
  // huge value.
  if (getAsUnsignedInteger(text, 0, value) || value > max) {
    std::string expected;
    raw_string_ostream os(expected);
    os << "an unsigned integer in [0, " << max << "]";
    error = invalidValueMessage(argName, text, expected);
    return failure();
  }
  out = value;
  return success();
}

}  // namespace detail

LogicalResult parser<double>::parse(StringRef argName, StringRef text, double &out,
                                    std::string &error) const {
  double value;
  // Leading or trailing blanks are not part of a number.
  if (text.empty() || text.trim().size() != text.size() || text.getAsDouble(value)) {
    error = invalidValueMessage(argName, text, "a floating-point number");
    return failure();
  }
  out = value;
  return success();
}

LogicalResult parser<float>::parse(StringRef argName, StringRef text, float &out,
                                   std::string &error) const {
  double value;
  if (failed(parser<double>().parse(argName, text, value, error)))
    return failure();
  out = static_cast<float>(value);
  return success();
}

// Calls atTopLevel with the index of each character outside quotes and brackets, leaving out the
// quote and bracket characters themselves. When the callback returns true, the scan ends with
// success and the rest of the text stays unchecked.
LogicalResult scanOptionText(StringRef text, function_ref<bool(size_t)> atTopLevel,
                             std::string &error) {
  SmallVector<char, 8> closers;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      // A quote runs to the next same character, with no escapes. Jumping there means brackets and
      // commas inside are not seen.
      size_t close = text.find(c, i + 1);
      if (close == StringRef::npos) {
        error = "unterminated quote in '" + text.str() + "'";
        return failure();
      }
      i = close;
      continue;
    }
    if (c == '{' || c == '[' || c == '(') {
      // Stacking the expected closer lets nesting be checked by comparing with the top: "(]" fails
      // at the ']'.
      closers.push_back(c == '{' ? '}' : (c == '[' ? ']' : ')'));
      continue;
    }
    if (c == '}' || c == ']' || c == ')') {
      if (closers.empty() || closers.back() != c) {
        error = std::string("unbalanced '") + c + "' in '" + text.str() + "'";
        return failure();
      }
      closers.pop_back();
      continue;
    }
    if (closers.empty() && atTopLevel(i))
      return success();
  }
  if (!closers.empty()) {
    // The top of the stack is the innermost open bracket, so "([" reports a missing ']'.
    error = std::string("missing '") + closers.back() + "' in '" + text.str() + "'";
    return failure();
  }
  return success();
}

// Splits "a,[b,c],d" into "a", "[b,c]" and "d". The elements are views into text, with quotes and
// brackets kept, so its characters must outlive them. On failure, elements may already hold the
// pieces found before the error.
LogicalResult splitOptionList(StringRef text, SmallVectorImpl<StringRef> &elements,
                              std::string &error) {
  if (text.empty())
    return success();
  size_t start = 0;
  auto split = [&](size_t i) {
    if (text[i] == ',') {
      elements.push_back(text.slice(start, i));
      start = i + 1;
    }
    return false;
  };
  if (failed(scanOptionText(text, split, error)))
    return failure();
  // The last piece has no comma after it. For "a," it is empty and still added, whereas empty text
  // gives no elements at all.
  elements.push_back(text.substr(start));
  return success();
}

}  // namespace ruda::cl
