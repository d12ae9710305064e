// The profile compliance table: for each operation it lists, the ordered
// entries, each with its profiles, how they combine and the type tuples it allows
// with the specification version from which each is legal.
//
// Generated: transcribed once, by a throwaway script, from the written
// profile compliance table; one line per entry, in the written order and
// notation. Correct a transcription fault here by hand, and the golden dump
// unittests/compliance-data/compliance-tables.golden with it.
//
// KEYS names the operations that share the entries below it; each ENTRY
// line reads: requirements (P<profile value>), combination; version label: tuples.

#include "ComplianceTableRows.h"

namespace tosa_compliance {

// clang-format off
constinit const Row profileRows[] = {
  KEYS("tosa.argmax"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, i32), (f32, i32)"),
  KEYS("tosa.avg_pool2d"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i8, i32, i8)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16, f16, f16), (f16, f16, f16, f32, f16), (f32, f32, f32, f32, f32)"),
  KEYS("tosa.avg_pool2d_adaptive"),
    PROFILE_ENTRY("P1, any of; 1.1 draft: (i8, i8, i8, i32, i8)"),
    PROFILE_ENTRY("P2, any of; 1.1 draft: (f16, f16, f16, f16, f16), (f16, f16, f16, f32, f16), (f32, f32, f32, f32, f32)"),
  KEYS("tosa.conv2d", "tosa.conv3d", "tosa.depthwise_conv2d", "tosa.transpose_conv2d"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i32, i8, i8, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16, f16, f16, f16, f16), (f16, f16, f16, f16, f16, f32, f16), (f32, f32, f32, f32, f32, f32, f32)"),
  KEYS("tosa.matmul"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i8, i8, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16, f16, f16), (f16, f16, f16, f16, f32), (f32, f32, f32, f32, f32)"),
  KEYS("tosa.max_pool2d", "tosa.clamp"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.max_pool2d_adaptive"),
    PROFILE_ENTRY("P1, any of; 1.1 draft: (i8, i8)"),
    PROFILE_ENTRY("P2, any of; 1.1 draft: (f16, f16), (f32, f32)"),
  KEYS("tosa.erf", "tosa.sigmoid", "tosa.tanh", "tosa.ceil", "tosa.cos", "tosa.exp", "tosa.floor", "tosa.log", "tosa.reciprocal", "tosa.rsqrt", "tosa.sin", "tosa.reduce_product"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.add", "tosa.sub"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16), (f32, f32, f32)"),
  KEYS("tosa.arithmetic_right_shift", "tosa.bitwise_and", "tosa.bitwise_or", "tosa.bitwise_xor"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i8), (i16, i16, i16), (i32, i32, i32)"),
  KEYS("tosa.intdiv"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i32, i32, i32)"),
  KEYS("tosa.logical_and", "tosa.logical_or", "tosa.logical_xor"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i1, i1, i1)"),
  KEYS("tosa.logical_left_shift", "tosa.logical_right_shift"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i8, i8, i8), (i16, i16, i16), (i32, i32, i32)"),
  KEYS("tosa.maximum", "tosa.minimum"),
    PROFILE_ENTRY("P1, any of; 1.0: (i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16), (f32, f32, f32)"),
  KEYS("tosa.mul"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i32), (i16, i16, i32)"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16), (f32, f32, f32)"),
  KEYS("tosa.pow"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16), (f32, f32, f32)"),
  KEYS("tosa.table"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i8)"),
  KEYS("tosa.abs", "tosa.reduce_sum"),
    PROFILE_ENTRY("P1, any of; 1.0: (i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.bitwise_not"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8), (i16, i16), (i32, i32)"),
  KEYS("tosa.clz"),
    PROFILE_ENTRY("P1, any of; 1.0: (i32, i32)"),
  KEYS("tosa.logical_not", "tosa.reduce_all", "tosa.reduce_any"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i1, i1)"),
  KEYS("tosa.negate"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i8, i8), (i16, i16, i16, i16), (i32, i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16, f16), (f32, f32, f32, f32)"),
  KEYS("tosa.select", "tosa.pad"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i1, i1, i1)"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i8), (i16, i16, i16), (i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, f16), (f32, f32, f32)"),
  KEYS("tosa.equal", "tosa.greater", "tosa.greater_equal"),
    PROFILE_ENTRY("P1, any of; 1.0: (i32, i32, i1)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16, i1), (f32, f32, i1)"),
  KEYS("tosa.reduce_max", "tosa.reduce_min"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8), (i16, i16), (i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.concat"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i1, i1)"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8), (i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.reshape", "tosa.reverse", "tosa.slice", "tosa.tile", "tosa.transpose"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i1, i1)"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8), (i16, i16), (i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.gather"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i32, i8), (i16, i32, i16), (i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.1 draft: (i8, i32, i8), (i16, i32, i16), (i32, i32, i32); 1.0: (f16, i32, f16), (f32, i32, f32)"),
    PROFILE_ENTRY("P2, P1, any of; 1.1 draft: (i1, i32, i1), (i8, i64, i8), (i16, i64, i16), (i32, i64, i32)"),
  KEYS("tosa.row_gather"),
    PROFILE_ENTRY("P1, any of; 1.1 draft: (i1, i32, i1), (i8, i32, i8), (i16, i32, i16), (i32, i32, i32), (i64, i32, i64), (i1, i64, i1), (i8, i64, i8), (i16, i64, i16), (i32, i64, i32), (i64, i64, i64)"),
    PROFILE_ENTRY("P2, any of; 1.1 draft: (i1, i32, i1), (i8, i32, i8), (i16, i32, i16), (i32, i32, i32), (i64, i32, i64), (f16, i32, f16), (f32, i32, f32), (i1, i64, i1), (i8, i64, i8), (i16, i64, i16), (i32, i64, i32), (i64, i64, i64), (f16, i64, f16), (f32, i64, f32)"),
  KEYS("tosa.row_gather_block_scaled"),
    PROFILE_ENTRY("P1, any of; 1.1 draft: (i8, i32, i32, i8), (i16, i32, i32, i16), (i32, i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.1 draft: (i8, i32, i32, i8), (i16, i32, i32, i16), (i32, i32, i32, i32), (f16, i32, i32, f16), (f32, i32, i32, f32)"),
    PROFILE_ENTRY("P2, P1, any of; 1.1 draft: (i1, i32, i32, i1), (i8, i64, i32, i8), (i16, i64, i32, i16), (i32, i64, i32, i32), (i64, i64, i32, i64), (i1, i64, i32, i1)"),
  KEYS("tosa.scatter"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i32, i8, i8), (i16, i32, i16, i16), (i32, i32, i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.1 draft: (i8, i32, i8, i8), (i16, i32, i16, i16), (i32, i32, i32, i32); 1.0: (f16, i32, f16, f16), (f32, i32, f32, f32)"),
    PROFILE_ENTRY("P2, P1, any of; 1.1 draft: (i1, i32, i1, i1), (i8, i64, i8, i8), (i16, i64, i16, i16), (i32, i64, i32, i32)"),
  KEYS("tosa.resize"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i32), (i8, i8)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.cast"),
    PROFILE_ENTRY("P1, any of; 1.0: (i1, i8), (i1, i16), (i1, i32), (i8, i1), (i8, i16), (i8, i32), (i16, i1), (i16, i8), (i16, i32), (i32, i1), (i32, i8), (i32, i16)"),
    PROFILE_ENTRY("P2, any of; 1.1 draft: (i1, f32); 1.0: (i8, f16), (i8, f32), (i16, f16), (i16, f32), (i32, f16), (i32, f32), (f16, i8), (f16, i16), (f16, i32), (f16, f32), (f32, i8), (f32, i16), (f32, i32), (f32, f16); 1.1 draft: (f32, i1)"),
  KEYS("tosa.rescale"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8, i8, i8, i8), (i8, i8, i16, i16), (i8, i8, i32, i32), (i16, i16, i8, i8), (i16, i16, i16, i16), (i16, i16, i32, i32), (i32, i32, i8, i8), (i32, i32, i16, i16), (i32, i32, i32, i32)"),
  KEYS("tosa.const"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i1), (i8), (i16), (i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16), (f32)"),
  KEYS("tosa.identity"),
    PROFILE_ENTRY("P1, P2, any of; 1.0: (i1, i1), (i8, i8), (i16, i16), (i32, i32)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16, f16), (f32, f32)"),
  KEYS("tosa.variable", "tosa.variable_write", "tosa.variable_read"),
    PROFILE_ENTRY("P1, any of; 1.0: (i8)"),
    PROFILE_ENTRY("P2, any of; 1.0: (f16), (f32)"),
};
// clang-format on

ruda::ArrayRef<Row> getProfileRows() {
  // Entry order is part of the data. buildTable treats each KEYS row as the head of the entry rows
  // up to the next KEYS row, so the array has to open with a KEYS row, and moving a line moves its
  // entries to other operations. The returned view points into a constant array with static
  // storage, so callers may keep it. The first argmax line, "P1, any of; 1.0: (i8, i32)", is
  // stored as 1 requirement, value 1, combination 1, 1 tuple, version 0, length 2, then the codes
  // of i8 and i32, which decodeEntry reads back in that order.
  return profileRows;
}

}  // namespace tosa_compliance
