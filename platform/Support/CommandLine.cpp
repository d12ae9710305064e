// Parsing of option values and lists.
#include "ruda/CommandLine.h"

#include <cmath>

namespace ruda::cl {

std::string invalidValueMessage(StringRef argName, StringRef text, StringRef expected) {
  std::string message;
  raw_string_ostream os(message);
  os << "invalid value '" << text << "' for option '" << argName << "': expected " << expected;
  return message;
}

bool parser<bool>::parse(StringRef argName, StringRef text, bool &out, std::string &error) const {
  if (text.empty() || text == "true" || text == "TRUE" || text == "True" || text == "1") {
    out = true;
    return false;
  }
  if (text == "false" || text == "FALSE" || text == "False" || text == "0") {
    out = false;
    return false;
  }
  error = invalidValueMessage(argName, text, "true, false, 1 or 0");
  return true;
}

namespace detail {

bool parseSigned(StringRef argName, StringRef text, long long min, long long max, long long &out,
                 std::string &error) {
  long long value;
  if (getAsSignedInteger(text, 0, value) || value < min || value > max) {
    std::string expected;
    raw_string_ostream os(expected);
    os << "an integer in [" << min << ", " << max << "]";
    error = invalidValueMessage(argName, text, expected);
    return true;
  }
  out = value;
  return false;
}

bool parseUnsigned(StringRef argName, StringRef text, unsigned long long max,
                   unsigned long long &out, std::string &error) {
  unsigned long long value;
  if (getAsUnsignedInteger(text, 0, value) || value > max) {
    std::string expected;
    raw_string_ostream os(expected);
    os << "an unsigned integer in [0, " << max << "]";
    error = invalidValueMessage(argName, text, expected);
    return true;
  }
  out = value;
  return false;
}

}  // namespace detail

bool parser<double>::parse(StringRef argName, StringRef text, double &out,
                           std::string &error) const {
  double value;
  // Leading or trailing blanks are not part of a number.
  if (text.empty() || text.trim().size() != text.size() || text.getAsDouble(value)) {
    error = invalidValueMessage(argName, text, "a floating-point number");
    return true;
  }
  out = value;
  return false;
}

bool parser<float>::parse(StringRef argName, StringRef text, float &out, std::string &error) const {
  double value;
  if (parser<double>().parse(argName, text, value, error))
    return true;
  out = static_cast<float>(value);
  return false;
}

LogicalResult splitOptionList(StringRef text, SmallVectorImpl<StringRef> &elements,
                              std::string &error) {
  if (text.empty())
    return success();
  SmallVector<char, 8> closers;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      size_t close = text.find(c, i + 1);
      if (close == StringRef::npos) {
        error = "unterminated quote in '" + text.str() + "'";
        return failure();
      }
      i = close;
      continue;
    }
    if (c == '{' || c == '[' || c == '(') {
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
    if (c == ',' && closers.empty()) {
      elements.push_back(text.slice(start, i));
      start = i + 1;
    }
  }
  if (!closers.empty()) {
    error = std::string("missing '") + closers.back() + "' in '" + text.str() + "'";
    return failure();
  }
  elements.push_back(text.substr(start));
  return success();
}

}  // namespace ruda::cl
