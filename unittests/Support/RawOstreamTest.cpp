// raw_ostream formatting, the concrete streams, and errs() writing each
// piece in exactly one write call.
#include "ruda/FormatVariadic.h"
#include "ruda/SmallString.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace ruda;

namespace {

template <typename T>
std::string print(const T &value) {
  std::string out;
  raw_string_ostream os(out);
  os << value;
  return out;
}

TEST(RawOstreamTest, IntegersAtTheExtremes) {
  EXPECT_EQ(print(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(print(std::numeric_limits<int64_t>::max()), "9223372036854775807");
  EXPECT_EQ(print(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(print(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(print(std::numeric_limits<uint32_t>::max()), "4294967295");
  EXPECT_EQ(print(static_cast<int16_t>(-32768)), "-32768");
  EXPECT_EQ(print(static_cast<uint16_t>(65535)), "65535");
  EXPECT_EQ(print(std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(print(0), "0");
  EXPECT_EQ(print(-1), "-1");
  EXPECT_EQ(print(size_t(0)), "0");
}

TEST(RawOstreamTest, OtherValues) {
  EXPECT_EQ(print('x'), "x");
  EXPECT_EQ(print("text"), "text");
  EXPECT_EQ(print(std::string("str")), "str");
  EXPECT_EQ(print(StringRef("ref")), "ref");
  EXPECT_EQ(print(1.5), "1.5");
  EXPECT_EQ(print(0.1), "0.1");
  EXPECT_EQ(print(reinterpret_cast<const void *>(uintptr_t(0xbeef))), "0xbeef");
  std::string out;
  raw_string_ostream os(out);
  os.write_hex(255);
  os << '|';
  os.write_hex(0);
  os << '|';
  os.indent(3);
  os << '|';
  os.write_escaped("a\"b\\c\n\t\x01");
  os << '|';
  os.write_escaped("\x7f", /*useHexEscapes=*/true);
  EXPECT_EQ(out, "ff|0|   |a\\\"b\\\\c\\n\\t\\001|\\x7f");
  EXPECT_EQ(os.tell(), out.size());
}

TEST(RawOstreamTest, VectorAndNullStreams) {
  SmallString<4> buffer;
  raw_svector_ostream os(buffer);
  os << "abc" << 123 << 'z';
  EXPECT_EQ(os.str(), "abc123z");
  EXPECT_EQ(buffer.str(), "abc123z");
  nulls() << "dropped" << 5;
  EXPECT_EQ(nulls().tell(), 8u);
}

TEST(RawOstreamTest, FileStreamBuffersAndReportsErrors) {
  char path[] = "/tmp/ruda-ostream-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  {
    std::error_code ec;
    raw_fd_ostream os(path, ec);
    ASSERT_FALSE(ec);
    std::string big(100000, 'q');  // larger than the buffer
    os << "head " << 7 << "\n" << big << "\n";
    EXPECT_FALSE(os.has_error());
  }
  FILE *f = std::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  std::string content;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
    content.append(chunk, n);
  std::fclose(f);
  ::unlink(path);
  EXPECT_EQ(content, "head 7\n" + std::string(100000, 'q') + "\n");

  std::error_code ec;
  raw_fd_ostream bad("/nonexistent-dir/x/y", ec);
  EXPECT_TRUE(ec);
  EXPECT_TRUE(bad.has_error());
  bad << "ignored";  // must not crash
}

// A full device fails the write of the final flush; the error is kept, and
// a stream whose error was asked about is destroyed quietly.
TEST(RawOstreamTest, FileStreamKeepsWriteAndCloseErrors) {
  int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0)
    GTEST_SKIP() << "no /dev/full";
  raw_fd_ostream os(fd, /*shouldClose=*/true);
  os << "text";
  EXPECT_FALSE(os.has_error());  // still buffered
  os.close();
  EXPECT_TRUE(os.has_error());
  EXPECT_EQ(os.error(), std::errc::no_space_on_device);
  os << "more";  // dropped, the first error stays
  EXPECT_EQ(os.error(), std::errc::no_space_on_device);
}

// The destructor never drops an error nobody asked about: it names it on
// standard error and ends the program with status 1.
TEST(RawOstreamDeathTest, UncheckedErrorIsReported) {
  auto writeUnchecked = [] {
    raw_fd_ostream os(::open("/dev/full", O_WRONLY), /*shouldClose=*/true);
    os << "lost";
  };
  if (::access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full";
  EXPECT_EXIT(writeUnchecked(), testing::ExitedWithCode(1),
              "^error: unchecked write error on an output stream: No space left on device\n$");
  // An error checked before it happened does not count as seen.
  auto checkedTooEarly = [] {
    raw_fd_ostream os(::open("/dev/full", O_WRONLY), /*shouldClose=*/true);
    (void)os.has_error();
    os << "lost";
  };
  EXPECT_EXIT(checkedTooEarly(), testing::ExitedWithCode(1), "No space left on device");
  // Asked about, or cleared: no report.
  auto checked = [] {
    {
      raw_fd_ostream os(::open("/dev/full", O_WRONLY), /*shouldClose=*/true);
      os << "lost";
      os.flush();
      (void)os.has_error();
    }
    {
      raw_fd_ostream os(::open("/dev/full", O_WRONLY), /*shouldClose=*/true);
      os << "lost";
      os.flush();
      os.clear_error();
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(checked(), testing::ExitedWithCode(0), "^$");
}

/// Points fd 2 at a sequenced-packet socket, where each write() arrives as
/// one message, runs `body`, and returns the messages.
template <typename Fn>
std::vector<std::string> captureStderrWrites(Fn body) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets) != 0)
    return {"<socketpair failed>"};
  int savedStderr = ::dup(STDERR_FILENO);
  outs().flush();
  ::dup2(sockets[1], STDERR_FILENO);
  body();
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  ::close(sockets[1]);
  std::vector<std::string> messages;
  char buffer[65536];
  ssize_t n;
  while ((n = ::recv(sockets[0], buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
    messages.emplace_back(buffer, static_cast<size_t>(n));
  ::close(sockets[0]);
  return messages;
}

TEST(RawOstreamTest, ErrsWritesEachPieceOnce) {
  // A message composed first and written once is one write.
  auto one = captureStderrWrites([] {
    std::string message;
    raw_string_ostream os(message);
    os << "Unknown name '"
       << "x"
       << "', supported are: " << 1 << ", " << 2 << "\n";
    errs() << os.str();
  });
  EXPECT_EQ(one, (std::vector<std::string>{"Unknown name 'x', supported are: 1, 2\n"}));

  // errs() is unbuffered: every << is its own write, none is held back.
  auto pieces = captureStderrWrites([] { errs() << "a" << 42 << '\n'; });
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "42", "\n"}));

  auto formatted = captureStderrWrites([] { errs() << formatv("{0}-{1}\n", 1, "b").str(); });
  EXPECT_EQ(formatted, (std::vector<std::string>{"1-b\n"}));
}

}  // namespace
