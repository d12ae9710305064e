// ImplicitLocOpBuilder: an OpBuilder with a current location, so operations
// are created without passing one. Made from another builder (a rewriter
// included), it starts at that builder's insertion point and listener.
#ifndef KOVA_IR_IMPLICITLOCOPBUILDER_H
#define KOVA_IR_IMPLICITLOCOPBUILDER_H

#include "kova/IR/Builders.h"

namespace kova {

// Keeps one current location and supplies it to the operations and diagnostics made through this
// builder. The constructors take the starting location, and setLoc changes it for later calls
// only, leaving operations already created as they are. Moving the insertion point does not change
// the location, so the two are set separately.
class KOVA_EXPORT ImplicitLocOpBuilder : public OpBuilder {
public:
  ImplicitLocOpBuilder(Location loc, const OpBuilder &builder) : OpBuilder(builder), curLoc(loc) {}
  ImplicitLocOpBuilder(Location loc, KovaContext *ctx, Listener *listener = nullptr)
      : OpBuilder(ctx, listener), curLoc(loc) {}
  ImplicitLocOpBuilder(Location loc, Operation *op, Listener *listener = nullptr)
      : OpBuilder(op, listener), curLoc(loc) {}

  // The context is reached through the block's parent, so the block must already sit in a region.
  static ImplicitLocOpBuilder atBlockBegin(Location loc, Block *block,
                                           Listener *listener = nullptr) {
    ImplicitLocOpBuilder b(loc, block->getParent()->getContext(), listener);
    b.setInsertionPointToStart(block);
    return b;
  }
  static ImplicitLocOpBuilder atBlockEnd(Location loc, Block *block, Listener *listener = nullptr) {
    ImplicitLocOpBuilder b(loc, block->getParent()->getContext(), listener);
    b.setInsertionPointToEnd(block);
    return b;
  }

  Location getLoc() const { return curLoc; }
  void setLoc(Location loc) { curLoc = loc; }

  /// Creates an OpTy at the current location.
  template <typename OpTy, typename... Args>
  OpTy create(Args &&...args) {
    return OpTy::create(static_cast<OpBuilder &>(*this), curLoc, std::forward<Args>(args)...);
  }
  template <typename OpTy, typename... Args>
  Value createOrFold(Args &&...args) {
    // The qualified name reaches the base version that takes a location; unqualified, the call
    // would find this class's own overloads and treat the location as one more operation argument.
    return OpBuilder::createOrFold<OpTy>(curLoc, std::forward<Args>(args)...);
  }
  template <typename OpTy, typename... Args>
  void createOrFold(ruda::SmallVectorImpl<Value> &results, Args &&...args) {
    OpBuilder::createOrFold<OpTy>(results, curLoc, std::forward<Args>(args)...);
  }
  using OpBuilder::create;

  // The kova:: prefix is needed because the bare name would find this member, which takes no
  // location.
  InFlightDiagnostic emitError(StringRef message = {}) { return kova::emitError(curLoc, message); }
  InFlightDiagnostic emitWarning(StringRef message = {}) {
    return kova::emitWarning(curLoc, message);
  }
  InFlightDiagnostic emitRemark(StringRef message = {}) {
    return kova::emitRemark(curLoc, message);
  }

private:
  Location curLoc;
};

}  // namespace kova

#endif  // KOVA_IR_IMPLICITLOCOPBUILDER_H
