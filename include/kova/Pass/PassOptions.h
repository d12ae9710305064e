// Pass options: the settings of a pass, declared as members of the pass
// and set from pipeline text, from code or by copying another pass.
//
//   Option<bool> strict{*this, "strict", cl::desc("Check more"), cl::init(false)};
//   Option<Level> level{*this, "level", cl::desc("The level"), cl::init(Level::Fast),
//                       cl::values(clEnumValN(Level::Fast, "fast", "Run quickly"),
//                                  clEnumValN(Level::Full, "full", "Check everything"))};
//   ListOption<std::string> names{*this, "names", cl::desc("Names to look at")};
//
// Each option has a name, a description, a default and a has-value flag,
// which assignment and parsing set. In pipeline text the options of a pass
// read `pass{name=value list=a,b,c flag}`: a bare boolean name means true,
// list elements are separated by commas, `list=` is an empty list, and
// braces quote text (they nest).
//
// Implemented in platform/Pass/PassOptions.cpp.
#ifndef KOVA_PASS_PASSOPTIONS_H
#define KOVA_PASS_PASSOPTIONS_H

#include "kova/IR/Export.h"
#include "ruda/ArrayRef.h"
#include "ruda/CommandLine.h"
#include "ruda/LogicalResult.h"
#include "ruda/StringRef.h"
#include "ruda/raw_ostream.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace kova {

namespace cl = ruda::cl;
using ruda::ArrayRef;
using ruda::LogicalResult;
using ruda::StringRef;

namespace detail {

/// The options of one pass, in declaration order.
class KOVA_EXPORT PassOptions {
public:
  /// What every option offers to the framework.
  class KOVA_EXPORT OptionBase {
  public:
    OptionBase(const OptionBase &) = delete;
    OptionBase &operator=(const OptionBase &) = delete;
    virtual ~OptionBase();

    StringRef getArgStr() const { return argStr; }
    StringRef getDescription() const { return description; }
    /// Whether the option was assigned or parsed (also to its default).
    bool hasValue() const { return valueSet; }

    /// Sets the value from its text (the whole text after `name=`); fails
    /// with `error` set, leaving the value as it was.
    virtual LogicalResult parseValue(StringRef text, std::string &error) = 0;
    /// Prints the value as pipeline text parses it back.
    virtual void printValue(ruda::raw_ostream &os) const = 0;
    /// Prints the default the same way.
    virtual void printDefault(ruda::raw_ostream &os) const = 0;
    /// The kind of value, for help texts: "bool", "int64", "string",
    /// "list<string>", "enum<a|b>".
    virtual std::string getTypeDescription() const = 0;
    /// Takes the value and has-value flag of `other`, an option of the same
    /// kind (the same declaration in another object of the same pass).
    virtual void copyValueFrom(const OptionBase &other) = 0;
    /// Whether the bare name (without `=value`) is accepted.
    virtual bool isFlag() const { return false; }

  protected:
    OptionBase(PassOptions &parent, StringRef argStr);
    void setHasValue(bool set) { valueSet = set; }
    void setDescription(StringRef text) { description = text; }

  private:
    StringRef argStr;
    StringRef description;
    bool valueSet = false;
  };

  /// The parser of enumeration options: exactly one of the declared names.
  template <typename DataType>
  class GenericOptionParser : public cl::parser<DataType> {};

  template <typename DataType>
  using OptionParser = std::conditional_t<std::is_enum_v<DataType>, GenericOptionParser<DataType>,
                                          cl::parser<DataType>>;

  /// Writes `text` so that option parsing reads it back as one value:
  /// wrapped in braces when it holds blanks, braces, commas (with
  /// `inList`) or an '=' sign, or is empty inside a list.
  static void printQuoted(ruda::raw_ostream &os, StringRef text, bool inList);
  /// The inverse: drops one pair of enclosing braces or quotes.
  static StringRef unquote(StringRef text);
  /// Splits a list value into its elements, unquoted.
  static LogicalResult splitList(StringRef text, ruda::SmallVectorImpl<StringRef> &elements,
                                 std::string &error);

  /// One value of DataType.
  template <typename DataType, typename OptionParserT = OptionParser<DataType>>
  class Option : public OptionBase {
  public:
    template <typename... Args>
    Option(PassOptions &parent, StringRef arg, Args &&...modifiers) : OptionBase(parent, arg) {
      (apply(std::forward<Args>(modifiers)), ...);
      value = defaultValue;
    }

    Option &operator=(const DataType &newValue) {
      value = newValue;
      setHasValue(true);
      return *this;
    }
    Option &operator=(const Option &other) {
      value = other.value;
      setHasValue(true);
      return *this;
    }
    template <typename U>
    requires(std::is_assignable_v<DataType &, U> && !std::is_same_v<std::decay_t<U>, DataType> &&
             !std::is_same_v<std::decay_t<U>, Option>) Option &
    operator=(U &&newValue) {
      value = std::forward<U>(newValue);
      setHasValue(true);
      return *this;
    }

    const DataType &getValue() const { return value; }
    operator const DataType &() const { return value; }
    const DataType *operator->() const { return &value; }
    const DataType &getDefault() const { return defaultValue; }
    OptionParserT &getParser() { return parser; }
    const OptionParserT &getParser() const { return parser; }

    LogicalResult parseValue(StringRef text, std::string &error) override {
      DataType parsed = value;
      if (failed(parser.parse(getArgStr(), unquote(text), parsed, error)))
        return ruda::failure();
      value = std::move(parsed);
      setHasValue(true);
      return ruda::success();
    }
    void printValue(ruda::raw_ostream &os) const override { printOne(os, value); }
    void printDefault(ruda::raw_ostream &os) const override { printOne(os, defaultValue); }
    std::string getTypeDescription() const override { return describe<DataType>(parser); }
    void copyValueFrom(const OptionBase &other) override {
      const auto &same = static_cast<const Option &>(other);
      value = same.value;
      setHasValue(same.hasValue());
    }
    bool isFlag() const override { return std::is_same_v<DataType, bool>; }

  private:
    void apply(const cl::desc &d) { setDescription(d.description); }
    template <typename U>
    void apply(const cl::initializer<U> &init) {
      defaultValue = static_cast<DataType>(init.value);
    }
    void apply(const cl::ValuesClass &values) { parser.addValues(values); }

    void printOne(ruda::raw_ostream &os, const DataType &v) const {
      if constexpr (std::is_same_v<DataType, std::string>) {
        printQuoted(os, v, /*inList=*/false);
      } else {
        parser.print(os, v);
      }
    }

    DataType value{};
    DataType defaultValue{};
    OptionParserT parser;
  };

  /// A list of values of DataType (empty by default).
  template <typename DataType, typename OptionParserT = OptionParser<DataType>>
  class ListOption : public OptionBase {
  public:
    template <typename... Args>
    ListOption(PassOptions &parent, StringRef arg, Args &&...modifiers) : OptionBase(parent, arg) {
      (apply(std::forward<Args>(modifiers)), ...);
    }

    ListOption &operator=(ArrayRef<DataType> newValues) {
      values.assign(newValues.begin(), newValues.end());
      setHasValue(true);
      return *this;
    }
    ListOption &operator=(const std::vector<DataType> &newValues) {
      return *this = ArrayRef<DataType>(newValues);
    }
    ListOption &operator=(std::initializer_list<DataType> newValues) {
      values.assign(newValues.begin(), newValues.end());
      setHasValue(true);
      return *this;
    }
    ListOption &operator=(const ListOption &other) {
      values = other.values;
      setHasValue(true);
      return *this;
    }

    ArrayRef<DataType> getValue() const { return values; }
    operator ArrayRef<DataType>() const { return values; }
    size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    const DataType &operator[](size_t i) const { return values[i]; }
    auto begin() const { return values.begin(); }
    auto end() const { return values.end(); }
    OptionParserT &getParser() { return parser; }

    LogicalResult parseValue(StringRef text, std::string &error) override {
      ruda::SmallVector<StringRef, 8> elements;
      if (failed(splitList(text, elements, error)))
        return ruda::failure();
      std::vector<DataType> parsed;
      parsed.reserve(elements.size());
      for (StringRef element : elements) {
        DataType v{};
        if (failed(parser.parse(getArgStr(), element, v, error)))
          return ruda::failure();
        parsed.push_back(std::move(v));
      }
      values = std::move(parsed);
      setHasValue(true);
      return ruda::success();
    }
    void printValue(ruda::raw_ostream &os) const override {
      for (size_t i = 0; i < values.size(); ++i) {
        if (i)
          os << ',';
        if constexpr (std::is_same_v<DataType, std::string>) {
          printQuoted(os, values[i], /*inList=*/true);
        } else {
          parser.print(os, values[i]);
        }
      }
    }
    void printDefault(ruda::raw_ostream &os) const override {}
    std::string getTypeDescription() const override {
      return "list<" + describe<DataType>(parser) + ">";
    }
    void copyValueFrom(const OptionBase &other) override {
      const auto &same = static_cast<const ListOption &>(other);
      values = same.values;
      setHasValue(same.hasValue());
    }

  private:
    void apply(const cl::desc &d) { setDescription(d.description); }
    void apply(const cl::ValuesClass &valueNames) { parser.addValues(valueNames); }

    std::vector<DataType> values;
    OptionParserT parser;
  };

  PassOptions() = default;
  PassOptions(const PassOptions &) = delete;
  PassOptions &operator=(const PassOptions &) = delete;

  ArrayRef<OptionBase *> getOptions() const { return options; }
  /// The option named `name`, or null.
  OptionBase *lookup(StringRef name) const;

  /// Parses `text` (`name=value name2 ...`, as inside the braces of a
  /// pipeline element) into the options; on failure `error` names the
  /// option and the problem, and the options parsed before it keep their
  /// new values.
  LogicalResult parseFromString(StringRef text, std::string &error);
  /// Prints `{name=value ...}` with every option (nothing when there are
  /// none).
  void print(ruda::raw_ostream &os) const;
  /// Takes every option's value from `other`, the options of another
  /// object of the same pass.
  void copyOptionValuesFrom(const PassOptions &other);

private:
  friend class OptionBase;
  template <typename DataType, typename ParserT>
  static std::string describe(const ParserT &parser) {
    if constexpr (std::is_same_v<DataType, bool>) {
      return "bool";
    } else if constexpr (std::is_same_v<DataType, std::string>) {
      return "string";
    } else if constexpr (std::is_enum_v<DataType>) {
      std::string text = "enum<";
      bool first = true;
      for (const auto &literal : parser.getLiterals()) {
        if (!first)
          text += '|';
        first = false;
        text += literal.name.str();
      }
      return text + ">";
    } else if constexpr (std::is_integral_v<DataType>) {
      return std::string(std::is_signed_v<DataType> ? "int" : "uint") +
             std::to_string(sizeof(DataType) * 8);
    } else if constexpr (std::is_floating_point_v<DataType>) {
      return "number";
    } else {
      return "value";
    }
  }

  std::vector<OptionBase *> options;
};

}  // namespace detail
}  // namespace kova

#endif  // KOVA_PASS_PASSOPTIONS_H
