// The byte hash behind hash_combine_range and string hashing: 16 bytes per
// step through a 128-bit multiply, with short inputs read in overlapping
// words.
#include "ruda/Hashing.h"

namespace ruda::hashing::detail {

uint64_t hashBytes(const void *data, size_t len, uint64_t seed) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  seed ^= mix(seed ^ k0, k1);
  uint64_t a, b;
  if (len <= 16) {
    if (len >= 4) {
      // Two overlapping 4-byte reads at each end cover 4..16 bytes.
      size_t shift = (len >> 3) << 2;
      a = (read4(p) << 32) | read4(p + shift);
      b = (read4(p + len - 4) << 32) | read4(p + len - 4 - shift);
    } else if (len > 0) {
      a = (static_cast<uint64_t>(p[0]) << 16) | (static_cast<uint64_t>(p[len >> 1]) << 8) |
          p[len - 1];
      b = 0;
    } else {
      a = b = 0;
    }
  } else {
    size_t i = len;
    if (i > 48) {
      uint64_t see1 = seed, see2 = seed;
      do {
        seed = mix(read8(p) ^ k1, read8(p + 8) ^ seed);
        see1 = mix(read8(p + 16) ^ k2, read8(p + 24) ^ see1);
        see2 = mix(read8(p + 32) ^ k3, read8(p + 40) ^ see2);
        p += 48;
        i -= 48;
      } while (i > 48);
      seed ^= see1 ^ see2;
    }
    while (i > 16) {
      seed = mix(read8(p) ^ k1, read8(p + 8) ^ seed);
      p += 16;
      i -= 16;
    }
    a = read8(p + i - 16);
    b = read8(p + i - 8);
  }
  a ^= k1;
  b ^= seed;
  __uint128_t r = static_cast<__uint128_t>(a) * b;
  a = static_cast<uint64_t>(r);
  b = static_cast<uint64_t>(r >> 64);
  return mix(a ^ k0 ^ len, b ^ k1);
}

}  // namespace ruda::hashing::detail
