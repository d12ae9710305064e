// Row-major strides and permutation inverses.
#include "kova/IR/IndexingUtils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kova;

namespace {

// Copies into a std::vector so that results compare and print against the expected tables.
std::vector<int64_t> vec(const ruda::SmallVector<int64_t> &v) {
  return std::vector<int64_t>(v.begin(), v.end());
}

TEST(IndexingUtilsTest, SuffixProductsAreRowMajorStrides) {
  struct Case {
    std::vector<int64_t> sizes, strides;
  };
  // A stride is the product of the sizes to its right, so the last is 1 and the first size never
  // matters: {2, 3, 4} gives 3*4 = 12, then 4, then 1.
  const Case cases[] = {
      {{}, {}},
      {{7}, {1}},
      {{2, 3, 4}, {12, 4, 1}},
      {{4, 2, 3}, {6, 3, 1}},
      {{5, 0, 3}, {0, 3, 1}},  // a zero size zeroes every stride before it
      {{1, 1, 9}, {9, 9, 1}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vec(computeSuffixProduct(c.sizes)), c.strides) << "sizes " << c.sizes.size();
}

TEST(IndexingUtilsTest, InversePermutationMapsBack) {
  struct Case {
    std::vector<int64_t> perm, inverse;
  };
  const Case cases[] = {
      {{}, {}}, {{0}, {0}}, {{1, 0}, {1, 0}}, {{2, 0, 1}, {1, 2, 0}}, {{1, 2, 3, 0}, {3, 0, 1, 2}},
  };
  for (const Case &c : cases) {
    std::vector<int64_t> inverse = vec(invertPermutationVector(c.perm));
    EXPECT_EQ(inverse, c.inverse);
    // The defining rule is inverse[perm[j]] == j. For {2, 0, 1}, perm[0] = 2 puts 0 in slot 2, and
    // the whole inverse is {1, 2, 0}.
    for (size_t j = 0; j < c.perm.size(); ++j)
      EXPECT_EQ(inverse[size_t(c.perm[j])], int64_t(j));
    EXPECT_TRUE(isPermutationVector(c.perm));
  }
}

TEST(IndexingUtilsTest, MalformedPermutationsAreRecognisedAndNeverWrittenOutside) {
  // The cases are a duplicate, an index equal to the size, a negative index and an index past the
  // end.
  const std::vector<int64_t> malformed[] = {{0, 0}, {1, 2}, {-1, 0}, {3, 1, 0}};
  for (const std::vector<int64_t> &perm : malformed) {
    EXPECT_FALSE(isPermutationVector(perm));
    EXPECT_EQ(invertPermutationVector(perm).size(), perm.size());
  }
  // Entries in range are still inverted; the others leave their slot at 0.
  EXPECT_EQ(vec(invertPermutationVector(std::vector<int64_t>{1, 5})), (std::vector<int64_t>{0, 0}));
  // The entry -3 is skipped, and perm[1] = 0 writes 1 into slot 0.
  EXPECT_EQ(vec(invertPermutationVector(std::vector<int64_t>{-3, 0})),
            (std::vector<int64_t>{1, 0}));
}

}  // namespace
