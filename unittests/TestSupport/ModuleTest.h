// A context with the given dialects loaded, a module, and a builder that
// inserts at the module's end: the fixture of tests that build operations
// through their C++ interfaces.
#ifndef KOVA_UNITTESTS_TESTSUPPORT_MODULETEST_H
#define KOVA_UNITTESTS_TESTSUPPORT_MODULETEST_H

#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/OwningOpRef.h"

#include <gtest/gtest.h>

namespace kova::testing {

template <typename... Dialects>
class ModuleTest : public ::testing::Test {
protected:
  ModuleTest() : builder(&context) {
    context.loadDialect<Dialects...>();
    module = ModuleOp::create(builder.getUnknownLoc());
    builder.setInsertionPointToEnd(module->getBody());
  }

  KovaContext context;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
};

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_TESTSUPPORT_MODULETEST_H
