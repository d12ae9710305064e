// Compares two pieces of IR as trees, without printing them: operation
// names, attributes (uniqued, so compared by identity), operand and result
// types, which value each operand is (by the order in which the walk defines
// values), successor counts, regions, blocks and their argument
// types. A round trip through the printer is then checked against the IR the
// test wrote, not only against a second printing.
#ifndef KOVA_UNITTESTS_TESTSUPPORT_IRSTRUCTURE_H
#define KOVA_UNITTESTS_TESTSUPPORT_IRSTRUCTURE_H

#include "kova/IR/Block.h"
#include "kova/IR/Operation.h"
#include "kova/IR/Region.h"
#include "ruda/DenseMap.h"

#include <string>

namespace kova::testing {

namespace detail {

class StructureComparison {
public:
  /// The first difference between `expected` and `actual`, or "".
  std::string compare(Operation *expected, Operation *actual) {
    std::string difference;
    compareOps(expected, actual, "", difference);
    return difference;
  }

private:
  /// The number of `value` in the walk on side `side`, or -1 for a value
  /// defined outside the compared IR.
  long number(int side, Value value) {
    auto it = values[side].find(value);
    return it == values[side].end() ? -1 : long(it->second);
  }

  void define(Value expected, Value actual) {
    values[0][expected] = next;
    values[1][actual] = next;
    ++next;
  }

  bool compareOps(Operation *expected, Operation *actual, const std::string &where,
                  std::string &difference) {
    std::string here = where + "/" + expected->getName().getStringRef().str();
    auto fail = [&](const std::string &what) {
      difference = here + ": " + what;
      return false;
    };
    if (expected->getName() != actual->getName())
      return fail("operation " + actual->getName().getStringRef().str());
    if (expected->getAttrDictionary() != actual->getAttrDictionary())
      return fail("attributes differ");
    if (expected->getNumOperands() != actual->getNumOperands())
      return fail("operand count");
    for (unsigned i = 0; i < expected->getNumOperands(); ++i) {
      Value a = expected->getOperand(i), b = actual->getOperand(i);
      if (a.getType() != b.getType())
        return fail("type of operand " + std::to_string(i));
      if (number(0, a) != number(1, b))
        return fail("value of operand " + std::to_string(i));
    }
    if (expected->getNumResults() != actual->getNumResults())
      return fail("result count");
    for (unsigned i = 0; i < expected->getNumResults(); ++i) {
      if (expected->getResult(i).getType() != actual->getResult(i).getType())
        return fail("type of result " + std::to_string(i));
      define(expected->getResult(i), actual->getResult(i));
    }
    if (expected->getNumSuccessors() != actual->getNumSuccessors())
      return fail("successor count");
    if (expected->getNumRegions() != actual->getNumRegions())
      return fail("region count");
    for (unsigned r = 0; r < expected->getNumRegions(); ++r) {
      Region &a = expected->getRegion(r), &b = actual->getRegion(r);
      auto ai = a.begin(), bi = b.begin();
      for (unsigned blockIndex = 0; ai != a.end() || bi != b.end(); ++ai, ++bi, ++blockIndex) {
        std::string block = here + "#" + std::to_string(r) + "^" + std::to_string(blockIndex);
        if (ai == a.end() || bi == b.end()) {
          difference = block + ": block count";
          return false;
        }
        if (ai->getNumArguments() != bi->getNumArguments()) {
          difference = block + ": argument count";
          return false;
        }
        for (unsigned i = 0; i < ai->getNumArguments(); ++i) {
          if (ai->getArgument(i).getType() != bi->getArgument(i).getType()) {
            difference = block + ": type of argument " + std::to_string(i);
            return false;
          }
          define(ai->getArgument(i), bi->getArgument(i));
        }
        auto oa = ai->begin(), ob = bi->begin();
        for (; oa != ai->end() && ob != bi->end(); ++oa, ++ob)
          if (!compareOps(&*oa, &*ob, block, difference))
            return false;
        if (oa != ai->end() || ob != bi->end()) {
          difference = block + ": operation count";
          return false;
        }
      }
    }
    return true;
  }

  ruda::DenseMap<Value, unsigned> values[2];
  unsigned next = 0;
};

}  // namespace detail

/// The first structural difference between `expected` and `actual` (where,
/// and what), or "" when they agree.
inline std::string structuralDifference(Operation *expected, Operation *actual) {
  return detail::StructureComparison().compare(expected, actual);
}

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_TESTSUPPORT_IRSTRUCTURE_H
