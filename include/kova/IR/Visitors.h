// IR walks: visiting every operation (or region, or block) nested in an
// operation, region or block, in pre-order or post-order, forward or in
// reverse. A callback returns void or a WalkResult: interrupt stops the
// whole walk, skip (pre-order) does not descend into the visited operation.
// Post-order walks are erase-safe: the callback may erase the operation it
// is given. Callbacks may take Operation*, Region*, Block*, or a concrete
// operation or interface class (then only operations of that class are
// visited).
//
// Included at the end of Operation.h; include that header.
#ifndef KOVA_IR_VISITORS_H
#define KOVA_IR_VISITORS_H

#include "kova/IR/Operation.h"
#include "kova/IR/WalkResult.h"
#include "ruda/STLExtras.h"
#include "ruda/iterator_range.h"

#include <functional>
#include <iterator>
#include <type_traits>

namespace kova {

/// Visits regions, blocks and operations in their order.
struct ForwardIterator {
  // The region and block overloads return the node itself and this one a non-owning view, so
  // nothing is copied and a loop runs over the live lists, where changes a callback makes can be
  // seen.
  static ruda::MutableArrayRef<Region> makeIterable(Operation &op) { return op.getRegions(); }
  static Region &makeIterable(Region &region) { return region; }
  static Block &makeIterable(Block &block) { return block; }
};

/// Visits regions, blocks and operations last to first.
struct ReverseIterator {
  static auto makeIterable(Operation &op) {
    ruda::MutableArrayRef<Region> regions = op.getRegions();
    // Each reverse iterator reads the element before the one it wraps, so the range starts from
    // end() and stops at begin(): regions r0, r1, r2 come out as r2, r1, r0, and an empty list
    // gives an empty range.
    return ruda::make_range(std::make_reverse_iterator(regions.end()),
                            std::make_reverse_iterator(regions.begin()));
  }
  static auto makeIterable(Region &region) {
    return ruda::make_range(region.rbegin(), region.rend());
  }
  static auto makeIterable(Block &block) { return ruda::make_range(block.rbegin(), block.rend()); }
};

namespace detail {

// Handles lambdas and other function objects by taking the address of their call operator, so an
// overloaded or generic operator() does not compile here. The reference is stripped first because
// a forwarding parameter deduces an lvalue callable as `T &`, which has no members to name.
template <typename T>
struct FunctionTraits : FunctionTraits<decltype(&std::remove_cvref_t<T>::operator())> {};
// A callback needs at least one parameter, since element 0 of an empty tuple is a compile error.
// The type is kept exactly as written, which matters to the dispatch on it below.
template <typename R, typename C, typename... Args>
struct FunctionTraits<R (C::*)(Args...) const> {
  using Result = R;
  using FirstArg = std::tuple_element_t<0, std::tuple<Args...>>;
};
// The call operator of a mutable lambda is not const; it gets its answers from the const case.
template <typename R, typename C, typename... Args>
struct FunctionTraits<R (C::*)(Args...)> : FunctionTraits<R (C::*)(Args...) const> {};
template <typename R, typename... Args>
struct FunctionTraits<R (*)(Args...)> {
  using Result = R;
  using FirstArg = std::tuple_element_t<0, std::tuple<Args...>>;
};
// A plain function passed by name to a forwarding parameter is deduced as a reference to a
// function, not as a pointer.
template <typename R, typename... Args>
struct FunctionTraits<R (&)(Args...)> : FunctionTraits<R (*)(Args...)> {};
template <typename R, typename... Args>
struct FunctionTraits<R(Args...)> : FunctionTraits<R (*)(Args...)> {};

template <typename FnT>
using first_argument = typename FunctionTraits<FnT>::FirstArg;
template <typename FnT>
using walkResultType = typename FunctionTraits<FnT>::Result;

//===----------------------------------------------------------------------===//
// The walks over one kind of node, without interruption.
//===----------------------------------------------------------------------===//

template <typename Iterator = ForwardIterator>
void walk(Operation *op, ruda::function_ref<void(Region *)> callback, WalkOrder order) {
  // The walk starts below `op`: the first regions handed out are its own, and an operation without
  // regions gives no call at all.
  for (Region &region : Iterator::makeIterable(*op)) {
    if (order == WalkOrder::PreOrder)
      callback(&region);
    // The early-increment range moves to the next operation before the body runs on the current
    // one, so the recursion may remove the current one. Removing the following operation instead
    // would leave the loop on a dead node.
    for (Block &block : Iterator::makeIterable(region))
      for (Operation &nestedOp : ruda::make_early_inc_range(Iterator::makeIterable(block)))
        walk<Iterator>(&nestedOp, callback, order);
    if (order == WalkOrder::PostOrder)
      callback(&region);
  }
}

template <typename Iterator = ForwardIterator>
void walk(Operation *op, ruda::function_ref<void(Block *)> callback, WalkOrder order) {
  for (Region &region : Iterator::makeIterable(*op)) {
    // Blocks need early increment here, unlike in the region walk, because the callback is handed
    // the block and may erase it in post-order.
    for (Block &block : ruda::make_early_inc_range(Iterator::makeIterable(region))) {
      if (order == WalkOrder::PreOrder)
        callback(&block);
      for (Operation &nestedOp : ruda::make_early_inc_range(Iterator::makeIterable(block)))
        walk<Iterator>(&nestedOp, callback, order);
      if (order == WalkOrder::PostOrder)
        callback(&block);
    }
  }
}

// Unlike the region and block walks, this one also visits `op` itself. If A holds B and C, and B
// holds D, forward pre-order gives A B D C and post-order D B C A; in reverse they give A C B D
// and C D B A. Direction changes the order of siblings only, never whether a parent comes before
// its children.
template <typename Iterator = ForwardIterator>
void walk(Operation *op, ruda::function_ref<void(Operation *)> callback, WalkOrder order) {
  // The regions of `op` are read right after this call, so a pre-order callback that returns void
  // must not erase the operation it gets.
  if (order == WalkOrder::PreOrder)
    callback(op);
  for (Region &region : Iterator::makeIterable(*op))
    for (Block &block : Iterator::makeIterable(region))
      for (Operation &nestedOp : ruda::make_early_inc_range(Iterator::makeIterable(block)))
        walk<Iterator>(&nestedOp, callback, order);
  // Nothing touches `op` after this call, and the caller's loop has already moved past it; erasing
  // it here relies on both.
  if (order == WalkOrder::PostOrder)
    callback(op);
}

//===----------------------------------------------------------------------===//
// The walks with WalkResult.
//===----------------------------------------------------------------------===//

template <typename Iterator = ForwardIterator>
WalkResult walk(Operation *op, ruda::function_ref<WalkResult(Region *)> callback, WalkOrder order) {
  for (Region &region : Iterator::makeIterable(*op)) {
    if (order == WalkOrder::PreOrder) {
      WalkResult result = callback(&region);
      // Skip must be tested before the descent and affects this region only: the loop goes on with
      // the next region of the same operation.
      if (result.wasSkipped())
        continue;
      if (result.wasInterrupted())
        return WalkResult::interrupt();
    }
    for (Block &block : Iterator::makeIterable(region))
      for (Operation &nestedOp : ruda::make_early_inc_range(Iterator::makeIterable(block)))
        if (walk<Iterator>(&nestedOp, callback, order).wasInterrupted())
          return WalkResult::interrupt();
    // In post-order the contents have already been visited, so a skip result has nothing to
    // prevent and counts as advance.
    if (order == WalkOrder::PostOrder && callback(&region).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

template <typename Iterator = ForwardIterator>
WalkResult walk(Operation *op, ruda::function_ref<WalkResult(Block *)> callback, WalkOrder order) {
  for (Region &region : Iterator::makeIterable(*op)) {
    for (Block &block : ruda::make_early_inc_range(Iterator::makeIterable(region))) {
      if (order == WalkOrder::PreOrder) {
        WalkResult result = callback(&block);
        if (result.wasSkipped())
          continue;
        if (result.wasInterrupted())
          return WalkResult::interrupt();
      }
      for (Operation &nestedOp : ruda::make_early_inc_range(Iterator::makeIterable(block)))
        if (walk<Iterator>(&nestedOp, callback, order).wasInterrupted())
          return WalkResult::interrupt();
      if (order == WalkOrder::PostOrder && callback(&block).wasInterrupted())
        return WalkResult::interrupt();
    }
  }
  return WalkResult::advance();
}

template <typename Iterator = ForwardIterator>
WalkResult walk(Operation *op, ruda::function_ref<WalkResult(Operation *)> callback,
                WalkOrder order) {
  if (order == WalkOrder::PreOrder) {
    WalkResult result = callback(op);
    // Skip becomes advance here, so the caller carries on with the siblings: with A holding B and
    // C, and B holding D, skipping at B visits A B C. `op` is not read again on this path.
    if (result.wasSkipped())
      return WalkResult::advance();
    if (result.wasInterrupted())
      return WalkResult::interrupt();
  }
  for (Region &region : Iterator::makeIterable(*op))
    for (Block &block : Iterator::makeIterable(region))
      for (Operation &nestedOp : ruda::make_early_inc_range(Iterator::makeIterable(block)))
        if (walk<Iterator>(&nestedOp, callback, order).wasInterrupted())
          return WalkResult::interrupt();
  // The callback's result is returned unchanged, so a skip given for the outermost operation
  // reaches whoever started the walk; enclosing loops test only for interrupt.
  if (order == WalkOrder::PostOrder)
    return callback(op);
  return WalkResult::advance();
}

//===----------------------------------------------------------------------===//
// Dispatch on the callback's argument and result type.
//===----------------------------------------------------------------------===//

/// Walks `op` with `callback`; see the file comment.
template <WalkOrder Order = WalkOrder::PostOrder, typename Iterator = ForwardIterator,
          typename FuncTy, typename ArgT = first_argument<FuncTy>,
          typename RetT = walkResultType<FuncTy>>
auto walk(Operation *op, FuncTy &&callback) {
  // Any result type other than void is converted to WalkResult, so a callback returning
  // LogicalResult interrupts the walk on failure.
  constexpr bool isVoid = std::is_same_v<RetT, void>;
  using CallbackRet = std::conditional_t<isVoid, void, WalkResult>;
  // The match is exact: a parameter type such as `const Operation *` does not count as a node
  // pointer and falls into the class-filtering branch.
  if constexpr (std::is_same_v<ArgT, Operation *> || std::is_same_v<ArgT, Region *> ||
                std::is_same_v<ArgT, Block *>) {
    // Naming the function_ref type selects the overload for this node kind and result. It only
    // refers to `callback`, which outlives the walk.
    return detail::walk<Iterator>(op, ruda::function_ref<CallbackRet(ArgT)>(callback), Order);
  } else {
    auto wrapper = [&](Operation *nested) -> CallbackRet {
      if (auto derived = ruda::dyn_cast<ArgT>(nested))
        return callback(derived);
      // An operation of another class answers advance, not skip, so matching operations nested
      // inside it are still found.
      if constexpr (!isVoid)
        return WalkResult::advance();
    };
    return detail::walk<Iterator>(op, ruda::function_ref<CallbackRet(Operation *)>(wrapper), Order);
  }
}

/// Walks `op` with a callable (not a function_ref) in the given order: the
/// overload used by direct calls such as
/// `detail::walk<ForwardIterator>(op, callback, WalkOrder::PostOrder)`.
template <typename Iterator, typename FuncTy, typename ArgT = first_argument<FuncTy>,
          typename RetT = walkResultType<FuncTy>>
requires(!std::is_same_v<std::remove_cvref_t<FuncTy>, ruda::function_ref<RetT(ArgT)>>) auto walk(
    Operation *op, FuncTy &&callback, WalkOrder order) {
  // Turns the run-time order into a template argument. The constraint above keeps function_ref
  // arguments out of this overload; without it, the calls made by the dispatching walk could come
  // back here instead of reaching the node walks.
  if (order == WalkOrder::PreOrder)
    return detail::walk<WalkOrder::PreOrder, Iterator>(op, callback);
  return detail::walk<WalkOrder::PostOrder, Iterator>(op, callback);
}

/// Walks the operations of a block (and what they contain).
template <WalkOrder Order, typename Iterator, typename FuncTy>
auto walkBlock(Block &block, FuncTy &&callback) {
  using RetT = walkResultType<FuncTy>;
  // `callback` is passed on as an lvalue because it is called for many operations. A Block
  // callback gets the blocks nested in these operations, not `block` itself.
  if constexpr (std::is_same_v<RetT, void>) {
    for (Operation &op : ruda::make_early_inc_range(Iterator::makeIterable(block)))
      detail::walk<Order, Iterator>(&op, callback);
  } else {
    for (Operation &op : ruda::make_early_inc_range(Iterator::makeIterable(block)))
      if (detail::walk<Order, Iterator>(&op, callback).wasInterrupted())
        return WalkResult::interrupt();
    // Reached for an empty block too; a post-order skip from a top-level operation is dropped here
    // and reported as advance.
    return WalkResult::advance();
  }
}

}  // namespace detail

template <WalkOrder Order, typename Iterator, typename FnT>
auto Operation::walk(FnT &&callback) {
  return detail::walk<Order, Iterator>(this, std::forward<FnT>(callback));
}

template <WalkOrder Order, typename Iterator, typename FnT>
auto Block::walk(FnT &&callback) {
  return detail::walkBlock<Order, Iterator>(*this, std::forward<FnT>(callback));
}

template <WalkOrder Order, typename Iterator, typename FnT>
auto Region::walk(FnT &&callback) {
  using RetT = detail::walkResultType<FnT>;
  if constexpr (std::is_same_v<RetT, void>) {
    for (Block &block : ruda::make_early_inc_range(Iterator::makeIterable(*this)))
      detail::walkBlock<Order, Iterator>(block, callback);
  } else {
    // An interrupt in one block must be tested here as well, or the walk would go on with the next
    // block of the region.
    for (Block &block : ruda::make_early_inc_range(Iterator::makeIterable(*this)))
      if (detail::walkBlock<Order, Iterator>(block, callback).wasInterrupted())
        return WalkResult::interrupt();
    return WalkResult::advance();
  }
}

}  // namespace kova

#endif  // KOVA_IR_VISITORS_H
