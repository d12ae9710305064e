// The driver of a fuzz target where libFuzzer is not available (gcc, or fuzzing off): runs the
// target on every seed of the corpus directory, on the empty input, and then on a fixed number
// of mutations of the seeds made by a deterministic generator, so that a failure reproduces on
// every run.
//
//   <target> [CORPUS_DIR] [--runs=N]
//
// A crash or sanitizer report ends the process, which fails the test; since the inputs are the
// same on every run, running the driver again reproduces it.

#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// xorshift64*: small, fast and the same on every platform.
class Random {
public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 1) {}

  uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }

  // A value in [0, bound); bound must be positive.
  size_t below(size_t bound) { return static_cast<size_t>(next() % bound); }

private:
  uint64_t state_;
};

// Bytes that matter to a textual IR: punctuation, digits, letters of keywords and types.
constexpr char kInteresting[] = "{}()[]<>\"%@^#!:,=.-+x0123456789ifetsdn \n\t/\\";

bool readFile(const std::filesystem::path &path, Bytes &out) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file)
    return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), file)) > 0)
    out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// Reads every regular file of `dir`, in name order. A missing directory gives no seeds.
bool loadSeeds(const std::string &dir, std::vector<Bytes> &seeds) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec))
    return true;
  std::vector<std::filesystem::path> paths;
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec))
      paths.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "fuzz driver: cannot list '%s': %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  std::sort(paths.begin(), paths.end());
  for (const std::filesystem::path &path : paths) {
    Bytes bytes;
    if (!readFile(path, bytes)) {
      std::fprintf(stderr, "fuzz driver: cannot read '%s'\n", path.c_str());
      return false;
    }
    seeds.push_back(std::move(bytes));
  }
  return true;
}

// Applies one to four random edits to `input`, keeping it at most `maxSize` bytes long.
void mutate(Bytes &input, const std::vector<Bytes> &seeds, size_t maxSize, Random &random) {
  size_t edits = 1 + random.below(4);
  for (size_t e = 0; e < edits; ++e) {
    size_t size = input.size();
    switch (random.below(8)) {
      case 0:  // flip one bit
        if (size)
          input[random.below(size)] ^= static_cast<uint8_t>(1u << random.below(8));
        break;
      case 1:  // replace a byte by an interesting one
        if (size)
          input[random.below(size)] =
              static_cast<uint8_t>(kInteresting[random.below(sizeof(kInteresting) - 1)]);
        break;
      case 2:  // insert an interesting byte
        if (size < maxSize)
          input.insert(input.begin() + static_cast<ptrdiff_t>(random.below(size + 1)),
                       static_cast<uint8_t>(kInteresting[random.below(sizeof(kInteresting) - 1)]));
        break;
      case 3:  // insert a random byte
        if (size < maxSize)
          input.insert(input.begin() + static_cast<ptrdiff_t>(random.below(size + 1)),
                       static_cast<uint8_t>(random.next()));
        break;
      case 4: {  // erase a range
        if (!size)
          break;
        size_t at = random.below(size);
        size_t len = 1 + random.below(std::min<size_t>(size - at, 16));
        input.erase(input.begin() + static_cast<ptrdiff_t>(at),
                    input.begin() + static_cast<ptrdiff_t>(at + len));
        break;
      }
      case 5: {  // duplicate a range in place, which deepens nesting
        if (!size)
          break;
        size_t at = random.below(size);
        size_t len = 1 + random.below(std::min<size_t>(size - at, 32));
        if (size + len > maxSize)
          break;
        Bytes copy(input.begin() + static_cast<ptrdiff_t>(at),
                   input.begin() + static_cast<ptrdiff_t>(at + len));
        input.insert(input.begin() + static_cast<ptrdiff_t>(at), copy.begin(), copy.end());
        break;
      }
      case 6: {  // splice in a piece of another seed
        const Bytes &other = seeds[random.below(seeds.size())];
        if (other.empty())
          break;
        size_t from = random.below(other.size());
        size_t len = 1 + random.below(std::min<size_t>(other.size() - from, 64));
        if (size + len > maxSize)
          break;
        input.insert(input.begin() + static_cast<ptrdiff_t>(random.below(size + 1)),
                     other.begin() + static_cast<ptrdiff_t>(from),
                     other.begin() + static_cast<ptrdiff_t>(from + len));
        break;
      }
      case 7:  // truncate
        if (size)
          input.resize(random.below(size));
        break;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::string corpus;
  long runs = 5000;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 7) == "--runs=") {
      char *end = nullptr;
      runs = std::strtol(argv[i] + 7, &end, 10);
      if (*end != '\0' || runs < 0) {
        std::fprintf(stderr, "fuzz driver: invalid run count '%s'\n", argv[i] + 7);
        return 2;
      }
      continue;
    }
    if (!corpus.empty() || (arg.size() > 1 && arg[0] == '-')) {
      std::fprintf(stderr, "usage: %s [CORPUS_DIR] [--runs=N]\n", argv[0]);
      return 2;
    }
    corpus = arg;
  }

  std::vector<Bytes> seeds;
  seeds.emplace_back();  // the empty input
  if (!corpus.empty() && !loadSeeds(corpus, seeds))
    return 1;

  size_t largest = 0;
  for (const Bytes &seed : seeds)
    largest = std::max(largest, seed.size());
  const size_t maxSize = std::max<size_t>(4096, 2 * largest);

  for (const Bytes &seed : seeds)
    kova_fuzz_one(seed.data(), seed.size());

  Random random(0x6b6f7661);  // fixed, so that every run tries the same inputs
  for (long i = 0; i < runs; ++i) {
    Bytes input = seeds[random.below(seeds.size())];
    mutate(input, seeds, maxSize, random);
    kova_fuzz_one(input.data(), input.size());
  }
  std::printf("fuzz driver: %zu seeds (the empty input too) and %ld mutations ran\n", seeds.size(),
              runs);
  return 0;
}
