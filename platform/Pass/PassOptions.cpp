// Pass options: registration with their pass, the text form inside the
// braces of a pipeline element, printing and copying.
#include "kova/Pass/PassOptions.h"

namespace kova::detail {

PassOptions::OptionBase::OptionBase(PassOptions &parent, StringRef argStr) : argStr(argStr) {
  // The parent keeps a plain pointer, so the option must stay at this address while the parent
  // uses it. The order of registration is also the order of printing and of copying.
  parent.options.push_back(this);
}

PassOptions::OptionBase::~OptionBase() = default;

PassOptions::OptionBase *PassOptions::lookup(StringRef name) const {
  for (OptionBase *option : options)
    if (option->getArgStr() == name)
      return option;
  return nullptr;
}

namespace {
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// The end of the value starting at `pos`: the first blank outside braces,
/// brackets, parentheses and quotes. Fails on an unterminated quote or
/// unbalanced braces.
LogicalResult findValueEnd(StringRef text, size_t pos, size_t &end, std::string &error) {
  StringRef value = text.substr(pos);
  // This stands when the scan meets no blank outside quotes and brackets, so the last value runs
  // to the end of the text.
  end = text.size();
  return cl::scanOptionText(
      value,
      [&](size_t i) {
        if (!isBlank(value[i]))
          return false;
        // The scan counts from the start of the value, while the caller needs a position in the
        // whole text.
        end = pos + i;
        return true;
      },
      error);
}
}  // namespace

// One enclosing pair is removed at most, so {{a}} becomes {a}. The size check keeps a lone quote
// from counting as both ends.
StringRef PassOptions::unquote(StringRef text) {
  if (text.size() >= 2) {
    char first = text.front(), last = text.back();
    if ((first == '{' && last == '}') || (first == '"' && last == '"') ||
        (first == '\'' && last == '\''))
      return text.drop_front(1).drop_back(1);
  }
  return text;
}

void PassOptions::printQuoted(ruda::raw_ostream &os, StringRef text, bool inList) {
  // An empty list element is written as {} because it would otherwise leave nothing between the
  // commas. A comma forces braces only inside a list: a,b stays bare as a single value but becomes
  // {a,b} as an element.
  bool quote = inList && text.empty();
  for (char c : text)
    if (isBlank(c) || c == '{' || c == '}' || c == '=' || c == '"' || c == '\'' ||
        (inList && c == ','))
      quote = true;
  if (quote)
    os << '{' << text << '}';
  else
    os << text;
}

LogicalResult PassOptions::splitList(StringRef text, ruda::SmallVectorImpl<StringRef> &elements,
                                     std::string &error) {
  // Elements are split off first and unquoted after, so quotes and braces still guard their commas
  // during the split. The results are views into the text, which must outlive them, and nothing is
  // appended on failure.
  ruda::SmallVector<StringRef, 8> raw;
  if (failed(cl::splitOptionList(text, raw, error)))
    return ruda::failure();
  for (StringRef element : raw)
    elements.push_back(unquote(element));
  return ruda::success();
}

// For "n=4 v" the first round passes "4" to option n and stops at the blank, and the second finds
// the bare name v, which must be a flag. Each value is applied at once, so a later error does not
// undo it.
LogicalResult PassOptions::parseFromString(StringRef text, std::string &error) {
  size_t pos = 0;
  while (true) {
    while (pos < text.size() && isBlank(text[pos]))
      ++pos;
    if (pos == text.size())
      return ruda::success();
    size_t nameEnd = pos;
    while (nameEnd < text.size() && text[nameEnd] != '=' && !isBlank(text[nameEnd]))
      ++nameEnd;
    StringRef name = text.slice(pos, nameEnd);
    OptionBase *option = lookup(name);
    if (!option) {
      error = "unknown option '" + name.str() + "'";
      return ruda::failure();
    }
    if (nameEnd == text.size() || text[nameEnd] != '=') {
      // A bare name switches a boolean on.
      if (!option->isFlag()) {
        error = "option '" + name.str() + "' needs a value ('" + name.str() + "=...')";
        return ruda::failure();
      }
      if (failed(option->parseValue("", error)))
        return ruda::failure();
      pos = nameEnd;
      continue;
    }
    size_t valueStart = nameEnd + 1;
    size_t valueEnd;
    if (failed(findValueEnd(text, valueStart, valueEnd, error)))
      return ruda::failure();
    // The value still has its outer quotes or braces here. For "n=" it is empty, and the flag
    // check above does not apply.
    if (failed(option->parseValue(text.slice(valueStart, valueEnd), error)))
      return ruda::failure();
    pos = valueEnd;
  }
}

void PassOptions::print(ruda::raw_ostream &os) const {
  // A pass without options prints as its bare name, with no empty braces.
  if (options.empty())
    return;
  os << '{';
  bool first = true;
  for (OptionBase *option : options) {
    if (!first)
      os << ' ';
    first = false;
    os << option->getArgStr() << '=';
    option->printValue(os);
  }
  os << '}';
}

void PassOptions::copyOptionValuesFrom(const PassOptions &other) {
  // Values are paired by index, not by name, so both sides must have registered the same options
  // in the same order. The count is all that is checked.
  ruda_assert(options.size() == other.options.size(),
              "copying the options of a pass of another kind");
  for (size_t i = 0, e = options.size(); i != e; ++i)
    options[i]->copyValueFrom(*other.options[i]);
}

}  // namespace kova::detail
