// Hooks of the control-flow operations tosa.cond_if and tosa.while_loop: the
// structure of their regions, which the passes walk without checking it.
#include "kova/Dialect/Tosa/TosaOps.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

template <typename ConcreteOp>
LogicalResult ControlFlowHooks<ConcreteOp>::verifyHook(const FoundAttrs &) {
  Operation *op = this->getOperation();
  const auto &regions = ConcreteOp::getSchema().regions;
  for (unsigned i = 0, e = op->getNumRegions(); i != e; ++i) {
    Region &region = op->getRegion(i);
    StringRef name = regions[i].name;
    size_t count = region.getBlocks().size();
    if (count != 1)
      return op->emitOpError() << "region '" << name << "' must hold exactly one block, found "
                               << count;
    Block &block = region.front();
    // An empty block, or one whose last operation is no terminator, is
    // reported by the verifier's terminator check.
    if (block.empty() || !block.back().mightHaveTrait<OpTrait::IsTerminator>())
      continue;
    if (!ruda::isa<YieldOp>(&block.back()))
      return block.back().emitOpError()
             << "ends region '" << name << "' of '" << op->getName().getStringRef()
             << "', which must end in 'tosa.yield'";
  }
  return success();
}

namespace kova::tosa::detail {
template class ControlFlowHooks<IfOp>;
template class ControlFlowHooks<WhileOp>;
}  // namespace kova::tosa::detail
