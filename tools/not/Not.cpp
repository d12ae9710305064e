// not: runs a command and inverts its exit status, so that a test can require a failure.
//
//   not COMMAND [ARG]...
//
// Exits 0 when COMMAND exits with a non-zero status and 1 when it exits 0. A command that cannot
// be started or that is killed by a signal is a failure of `not` too (exit 1): a crash must never
// pass for the expected error. The command is run with execvp, without a shell.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes all of `size` bytes, retrying after interruptions.
void writeAll(int fd, const void *data, size_t size) {
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: not COMMAND [ARG]...\n");
    return 1;
  }

  // The child reports a failed exec through this pipe; a successful exec closes it unwritten.
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "not: cannot create a pipe: %s\n", std::strerror(errno));
    return 1;
  }

  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "not: cannot fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    close(errPipe[0]);
    execvp(argv[1], argv + 1);
    int err = errno;
    writeAll(errPipe[1], &err, sizeof(err));
    _exit(127);
  }

  close(errPipe[1]);
  int execErr = 0;
  ssize_t got;
  do {
    got = read(errPipe[0], &execErr, sizeof(execErr));
  } while (got < 0 && errno == EINTR);
  close(errPipe[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "not: cannot wait for '%s': %s\n", argv[1], std::strerror(errno));
      return 1;
    }
  }

  if (got == static_cast<ssize_t>(sizeof(execErr))) {
    std::fprintf(stderr, "not: cannot run '%s': %s\n", argv[1], std::strerror(execErr));
    return 1;
  }
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    std::fprintf(stderr, "not: '%s' was killed by signal %d (%s)\n", argv[1], sig, strsignal(sig));
    return 1;
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status) == 0 ? 1 : 0;
  return 1;
}
