// The verifier: the structural rules of the IR (operands dominate their
// uses, blocks end with terminators where required, isolated regions use no
// outer values), then the registered verify hooks of each operation, its
// symbol-use checks last (unless they are left for later). It goes
// on after a violation so that every violation is reported, and walks the
// IR with an explicit work list, so deep nesting cannot exhaust the stack.
#include "kova/IR/Verifier.h"

#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/SymbolTable.h"
#include "ruda/DenseMap.h"
#include "ruda/DenseSet.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kova {

namespace {

/// The successors of `block` that lie in `region` (the control-flow edges
/// of the region).
template <typename Fn>
void forEachSuccessorIn(Region &region, Block *block, Fn &&fn) {
  if (block->empty())
    return;
  for (Block *successor : block->back().getSuccessors())
    if (successor && successor->getParent() == &region)
      fn(successor);
}

/// Dominance between the blocks of one region, from the successors of the
/// blocks' last operations. The dominator tree is computed once (the
/// iterative algorithm over reverse post-order) and numbered depth-first,
/// so each query is O(1).
class RegionDominance {
public:
  explicit RegionDominance(Region &region) {
    if (region.empty())
      return;

    // Reverse post-order of the blocks reachable from the entry.
    std::vector<Block *> postOrder;
    ruda::DenseSet<Block *> visited;
    struct Frame {
      Block *block;
      std::vector<Block *> successors;
      size_t next;
    };
    std::vector<Frame> stack;
    auto push = [&](Block *block) {
      visited.insert(block);
      Frame frame{block, {}, 0};
      forEachSuccessorIn(region, block, [&](Block *s) { frame.successors.push_back(s); });
      stack.push_back(std::move(frame));
    };
    push(&region.front());
    while (!stack.empty()) {
      Frame &top = stack.back();
      if (top.next < top.successors.size()) {
        Block *successor = top.successors[top.next++];
        if (!visited.count(successor))
          push(successor);
        continue;
      }
      postOrder.push_back(top.block);
      stack.pop_back();
    }
    size_t count = postOrder.size();
    std::vector<Block *> order(postOrder.rbegin(), postOrder.rend());
    for (size_t i = 0; i != count; ++i)
      numbers[order[i]] = unsigned(i);

    std::vector<std::vector<unsigned>> predecessors(count);
    for (size_t i = 0; i != count; ++i)
      forEachSuccessorIn(region, order[i],
                         [&](Block *s) { predecessors[numbers[s]].push_back(unsigned(i)); });

    // Immediate dominators.
    constexpr unsigned kUndefined = ~0u;
    std::vector<unsigned> idom(count, kUndefined);
    idom[0] = 0;
    auto intersect = [&](unsigned a, unsigned b) {
      while (a != b) {
        while (a > b)
          a = idom[a];
        while (b > a)
          b = idom[b];
      }
      return a;
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 1; i != count; ++i) {
        unsigned newIdom = kUndefined;
        for (unsigned pred : predecessors[i]) {
          if (idom[pred] == kUndefined)
            continue;
          newIdom = newIdom == kUndefined ? pred : intersect(pred, newIdom);
        }
        if (newIdom != idom[i]) {
          idom[i] = newIdom;
          changed = true;
        }
      }
    }

    // Depth-first numbering of the dominator tree.
    std::vector<std::vector<unsigned>> children(count);
    for (size_t i = 1; i != count; ++i)
      children[idom[i]].push_back(unsigned(i));
    treeIn.assign(count, 0);
    treeOut.assign(count, 0);
    unsigned clock = 0;
    std::vector<std::pair<unsigned, size_t>> walk{{0u, size_t(0)}};
    treeIn[0] = clock++;
    while (!walk.empty()) {
      auto &[node, next] = walk.back();
      if (next < children[node].size()) {
        unsigned child = children[node][next++];
        treeIn[child] = clock++;
        walk.push_back({child, 0});
        continue;
      }
      treeOut[node] = clock++;
      walk.pop_back();
    }
  }

  /// Whether block `a` dominates block `b`. A block that the entry does not
  /// reach is dominated by every block.
  bool dominates(Block *a, Block *b) const {
    if (a == b)
      return true;
    auto itB = numbers.find(b);
    if (itB == numbers.end())
      return true;
    auto itA = numbers.find(a);
    if (itA == numbers.end())
      return false;
    unsigned na = itA->second, nb = itB->second;
    return treeIn[na] <= treeIn[nb] && treeOut[nb] <= treeOut[na];
  }

private:
  ruda::DenseMap<Block *, unsigned> numbers;
  std::vector<unsigned> treeIn, treeOut;
};

class OperationVerifier {
public:
  OperationVerifier(Operation *root, bool checkSymbolUses)
      : root(root), checkSymbolUses(checkSymbolUses) {}

  LogicalResult run(bool recursive) {
    // One frame per operation being visited whose nested operations are
    // not all visited yet; operations without regions need none.
    std::vector<Frame> stack;
    auto visit = [&](Operation *op) {
      unsigned errorsBefore = numErrors;
      verifyOnEntry(op);
      if (recursive && op->getNumRegions() != 0)
        stack.push_back(Frame(op, errorsBefore));
      else
        verifyOnExit(op, errorsBefore);
    };
    visit(root);
    while (!stack.empty()) {
      if (Operation *nested = stack.back().next()) {
        visit(nested);
        continue;
      }
      Frame done = stack.back();
      stack.pop_back();
      verifyOnExit(done.op, done.errorsBefore);
    }
    return numErrors ? failure() : success();
  }

private:
  /// An operation whose nested operations are being visited, in order.
  struct Frame {
    Frame(Operation *op, unsigned errorsBefore) : op(op), errorsBefore(errorsBefore) {}

    /// The next nested operation, or null when all were given.
    Operation *next() {
      while (true) {
        if (inBlock) {
          if (opIt != block->end())
            return &*opIt++;
          ++block;
          inBlock = false;
        } else if (region && block != region->end()) {
          opIt = block->begin();
          inBlock = true;
        } else if (nextRegion != op->getNumRegions()) {
          region = &op->getRegion(nextRegion++);
          block = region->begin();
        } else {
          return nullptr;
        }
      }
    }

    Operation *op;
    unsigned errorsBefore;
    unsigned nextRegion = 0;
    Region *region = nullptr;
    Region::iterator block;
    Block::iterator opIt;
    bool inBlock = false;
  };

  /// The region hooks may rely on the operation and everything inside it
  /// being valid, so they only run when no error was found since entry.
  void verifyOnExit(Operation *op, unsigned errorsBefore) {
    if (numErrors == errorsBefore)
      verifyRegionHooks(op);
  }

  void verifyOnEntry(Operation *op) {
    if (!op->isRegistered())
      verifyUnregistered(op);
    // The operands and successors of the root belong to the IR around it.
    if (op != root) {
      verifyOperands(op);
      verifySuccessors(op);
    }
    verifyTerminators(op);
    if (op->hasTrait<OpTrait::SymbolTable>())
      verifySymbolNames(op);
    verifyDialectAttributes(op);
    if (std::optional<RegisteredOperationName> info = op->getRegisteredInfo()) {
      if (failed(info->verifyInvariants(op)))
        ++numErrors;
      else if (checkSymbolUses && failed(info->verifySymbolUses(op)))
        ++numErrors;
    }
  }

  void verifyRegionHooks(Operation *op) {
    if (std::optional<RegisteredOperationName> info = op->getRegisteredInfo())
      if (failed(info->verifyRegionInvariants(op)))
        ++numErrors;
  }

  void verifyUnregistered(Operation *op) {
    if (op->getContext()->allowsUnregisteredDialects())
      return;
    Dialect *dialect = op->getDialect();
    if (dialect && dialect->allowsUnknownOperations())
      return;
    ++numErrors;
    if (dialect)
      op->emitError() << "unregistered operation '" << op->getName().getStringRef()
                      << "' found in dialect ('" << dialect->getNamespace()
                      << "') that does not allow unknown operations";
    else
      op->emitOpError() << "created with unregistered dialect";
  }

  void verifyOperands(Operation *op) {
    for (unsigned i = 0, e = op->getNumOperands(); i != e; ++i) {
      Value operand = op->getOperand(i);
      if (!operand) {
        ++numErrors;
        op->emitError() << "operand #" << i << " is null";
        continue;
      }
      verifyOperandDefinition(op, i, operand);
    }
  }

  /// A use must be dominated by its definition: an earlier operation of the
  /// same block, an argument of the block, or a definition in a dominating
  /// block of a region enclosing the use. A use inside an operation that is
  /// isolated from above must not reach past it.
  void verifyOperandDefinition(Operation *user, unsigned index, Value operand) {
    Operation *defOp = operand.getDefiningOp();
    Block *defBlock = defOp ? defOp->getBlock() : ruda::cast<BlockArgument>(operand).getOwner();
    // The common case: a definition in the user's own block.
    if (defBlock && defBlock == user->getBlock()) {
      if (!defOp || (defOp != user && defOp->isBeforeInBlock(user)))
        return;
      reportDominance(user, index);
      return;
    }

    // Climb from the user to its ancestor in the definition's region.
    Region *defRegion = defBlock ? defBlock->getParent() : nullptr;
    Operation *ancestor = user;
    bool crossesIsolation = false;
    while (true) {
      Block *block = ancestor->getBlock();
      Region *region = block ? block->getParent() : nullptr;
      if (!region) {
        ancestor = nullptr;
        break;
      }
      if (region == defRegion)
        break;
      Operation *parent = region->getParentOp();
      if (!parent) {
        ancestor = nullptr;
        break;
      }
      if (parent->hasTrait<OpTrait::IsIsolatedFromAbove>())
        crossesIsolation = true;
      ancestor = parent;
    }

    if (crossesIsolation) {
      ++numErrors;
      user->emitOpError() << "using value defined outside the region";
      return;
    }
    if (!ancestor) {
      reportDominance(user, index);
      return;
    }
    Block *ancestorBlock = ancestor->getBlock();
    if (ancestorBlock == defBlock) {
      if (!defOp || (defOp != ancestor && defOp->isBeforeInBlock(ancestor)))
        return;
    } else if (getDominance(defRegion).dominates(defBlock, ancestorBlock)) {
      return;
    }
    reportDominance(user, index);
  }

  void reportDominance(Operation *user, unsigned index) {
    ++numErrors;
    user->emitError() << "operand #" << index << " does not dominate this use";
  }

  void verifySuccessors(Operation *op) {
    for (unsigned i = 0, e = op->getNumSuccessors(); i != e; ++i) {
      Block *successor = op->getSuccessor(i);
      if (!successor) {
        ++numErrors;
        op->emitOpError() << "successor #" << i << " is null";
      } else if (successor->getParent() != op->getParentRegion()) {
        ++numErrors;
        op->emitOpError() << "successor #" << i << " is a block of another region";
      }
    }
  }

  /// Every block of the operation's regions ends with a terminator, unless
  /// the operation is marked NoTerminator (or is unregistered, and so might
  /// be). An unregistered last operation might be a terminator.
  void verifyTerminators(Operation *op) {
    if (op->getNumRegions() == 0 || op->mightHaveTrait<OpTrait::NoTerminator>())
      return;
    for (Region &region : op->getRegions()) {
      for (Block &block : region) {
        if (block.empty()) {
          ++numErrors;
          op->emitError() << "block with no terminator";
        } else if (!block.back().mightHaveTrait<OpTrait::IsTerminator>()) {
          ++numErrors;
          block.back().emitError() << "block with no terminator";
        }
      }
    }
  }

  /// The symbols directly inside a symbol table have distinct names. Only
  /// operations that define symbols count: a `tosa.variable` is named by
  /// `sym_name` without being one, and its duplicates are the validation
  /// pass's to report.
  void verifySymbolNames(Operation *op) {
    ruda::DenseMap<StringAttr, Operation *> seen;
    for (Region &region : op->getRegions()) {
      for (Block &block : region) {
        for (Operation &nested : block) {
          auto symbol = ruda::dyn_cast<SymbolOpInterface>(&nested);
          if (!symbol)
            continue;
          StringAttr name = symbol.getNameAttr();
          if (!name)
            continue;
          auto [it, inserted] = seen.try_emplace(name, &nested);
          if (inserted)
            continue;
          ++numErrors;
          InFlightDiagnostic diag = nested.emitError() << "symbol '" << name.getValue()
                                                       << "' is already defined in this module";
          diag.attachNote(it->second->getLoc())
              << "the first definition of '" << name.getValue() << "' is here";
        }
      }
    }
  }

  /// Discardable attributes named `<dialect>.<name>` are checked by their
  /// dialect.
  void verifyDialectAttributes(Operation *op) {
    for (const NamedAttribute &attr : op->getDiscardableAttrDictionary()) {
      if (attr.getName().getValue().find('.') == StringRef::npos)
        continue;
      if (Dialect *dialect = attr.getNameDialect())
        if (failed(dialect->verifyOperationAttribute(op, attr)))
          ++numErrors;
    }
  }

  RegionDominance &getDominance(Region *region) {
    std::unique_ptr<RegionDominance> &entry = dominance[region];
    if (!entry)
      entry = std::make_unique<RegionDominance>(*region);
    return *entry;
  }

  Operation *root;
  bool checkSymbolUses;
  unsigned numErrors = 0;
  ruda::DenseMap<Region *, std::unique_ptr<RegionDominance>> dominance;
};

}  // namespace

LogicalResult verify(Operation *op, bool verifyRecursively) {
  return OperationVerifier(op, /*checkSymbolUses=*/true).run(verifyRecursively);
}

LogicalResult verifyExceptSymbolUses(Operation *op) {
  return OperationVerifier(op, /*checkSymbolUses=*/false).run(/*recursive=*/true);
}

LogicalResult verifySymbolUses(Operation *op) {
  // In the verifier's order (an operation before what it holds), with a work
  // list of the operations still to visit, last first.
  unsigned numErrors = 0;
  std::vector<Operation *> pending{op};
  while (!pending.empty()) {
    Operation *current = pending.back();
    pending.pop_back();
    if (std::optional<RegisteredOperationName> info = current->getRegisteredInfo())
      if (failed(info->verifySymbolUses(current)))
        ++numErrors;
    size_t firstNested = pending.size();
    for (Region &region : current->getRegions())
      for (Block &block : region)
        for (Operation &nested : block)
          pending.push_back(&nested);
    std::reverse(pending.begin() + firstNested, pending.end());
  }
  return numErrors ? failure() : success();
}

LogicalResult OpTrait::impl::verifySameOperandsAndResultRank(Operation *op) {
  std::optional<int64_t> rank;
  auto sameRank = [&](Type type) {
    auto shaped = type ? ruda::dyn_cast<ShapedType>(type) : ShapedType();
    if (!shaped || !shaped.hasRank())
      return true;
    if (!rank)
      rank = shaped.getRank();
    return *rank == shaped.getRank();
  };
  for (Value operand : op->getOperands())
    if (operand && !sameRank(operand.getType()))
      return op->emitOpError() << "requires the same rank for all operands and results";
  for (OpResult result : op->getResults())
    if (!sameRank(result.getType()))
      return op->emitOpError() << "requires the same rank for all operands and results";
  return success();
}

}  // namespace kova
