// A program using the installed libraries: it parses a TOSA module, counts its TOSA operations
// with a pass of its own and checks the module with the library's validation pass.
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/Parser/Parser.h"
#include "kova/Pass/PassManager.h"
#include "ruda/raw_ostream.h"
#include "tosa-transforms/Passes.h"

using namespace kova;

// Derives from the library's Pass, which is why the package passes -fno-rtti on.
struct CountTosaOps : PassWrapper<CountTosaOps, OperationPass<ModuleOp>> {
  void runOnOperation() override {
    unsigned count = 0;
    getOperation()->walk(
        [&](Operation *op) { count += op->getName().getStringRef().starts_with("tosa."); });
    ruda::outs() << "tosa operations: " << count << "\n";
  }
};

int main() {
  KovaContext context;
  context.loadDialect<func::FuncDialect, tosa::TosaDialect>();
  OwningOpRef<ModuleOp> module = parseSourceString(R"(
    func.func @f(%a: tensor<4xf32>, %b: tensor<4xf32>) -> tensor<4xf32> {
      %0 = tosa.add %a, %b : (tensor<4xf32>, tensor<4xf32>) -> tensor<4xf32>
      %1 = tosa.abs %0 : (tensor<4xf32>) -> tensor<4xf32>
      func.return %1 : tensor<4xf32>
    })",
                                                   &context);
  if (!module)
    return 1;
  PassManager pm(&context);
  pm.addPass(std::make_unique<CountTosaOps>());
  pm.addPass(tosa::createTosaValidation());
  bool valid = succeeded(pm.run(module->getOperation()));
  ruda::outs() << (valid ? "valid\n" : "invalid\n");
  return valid ? 0 : 1;
}
