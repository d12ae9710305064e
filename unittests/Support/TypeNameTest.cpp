// Class names from the compiler's function signature text: the GCC and clang
// forms, namespaces dropped only outside template arguments.
#include "ruda/SmallVector.h"
#include "ruda/TypeName.h"

#include <gtest/gtest.h>

namespace {

struct LocalPattern {};

TEST(TypeNameTest, StripsQualifiersOutsideTemplateArguments) {
  const struct {
    const char *prettyFunction;
    const char *name;
  } cases[] = {
      {"ruda::StringRef ruda::getTypeName() [with T = kova::tosa::{anonymous}::FoldTranspose]",
       "FoldTranspose"},
      {"StringRef ruda::getTypeName() [T = (anonymous namespace)::Named<xt::PureOp>]",
       "Named<xt::PureOp>"},
      {"ruda::StringRef ruda::getTypeName() [with T = ns::A<ns::B, 2>; StringRef = "
       "ruda::StringRef]",
       "A<ns::B, 2>"},
      {"StringRef ruda::getTypeName() [T = ns::Outer::Inner<(ns::Mode)1>]", "Inner<(ns::Mode)1>"},
      {"StringRef ruda::getTypeName() [T = Plain]", "Plain"},
      // No template argument to be found: the text as it is.
      {"no marker", "no marker"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ruda::detail::stripTypeNameQualifiers(c.prettyFunction).str(), c.name)
        << c.prettyFunction;
}

TEST(TypeNameTest, NamesTheTemplateArgument) {
  EXPECT_EQ(ruda::getTypeName<LocalPattern>().str(), "LocalPattern");
  EXPECT_EQ((ruda::getTypeName<ruda::SmallVector<int, 2>>().str()), "SmallVector<int, 2>");
}

}  // namespace
