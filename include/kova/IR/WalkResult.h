// The vocabulary of IR walks: the order (pre or post), the direction
// (ForwardIterator, ReverseIterator, declared in Visitors.h) and the result
// a callback gives to continue, stop (interrupt) or not descend (skip).
#ifndef KOVA_IR_WALKRESULT_H
#define KOVA_IR_WALKRESULT_H

#include "ruda/LogicalResult.h"

namespace kova {

enum class WalkOrder { PreOrder, PostOrder };

/// Walk directions (defined in Visitors.h).
struct ForwardIterator;
struct ReverseIterator;

class WalkResult {
  enum ResultEnum { Interrupt, Advance, Skip } result;

public:
  WalkResult(ResultEnum result = Advance) : result(result) {}
  /// success advances, failure interrupts.
  WalkResult(ruda::LogicalResult result) : result(ruda::failed(result) ? Interrupt : Advance) {}

  static WalkResult skip() { return {Skip}; }
  static WalkResult advance() { return {Advance}; }
  static WalkResult interrupt() { return {Interrupt}; }

  bool operator==(const WalkResult &rhs) const { return result == rhs.result; }
  bool operator!=(const WalkResult &rhs) const { return result != rhs.result; }
  bool wasInterrupted() const { return result == Interrupt; }
  bool wasSkipped() const { return result == Skip; }
};

}  // namespace kova

#endif  // KOVA_IR_WALKRESULT_H
