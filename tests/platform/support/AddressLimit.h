// Runs work in a child process whose address space may grow only so far, so that a test can make memory
// run out where the program must cope with it, without touching the test process itself.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TALLOWBY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLOWBY_TEST_ASAN 1
#endif
#endif

// AddressSanitizer reserves far more address space than any limit a test could set.
#if defined(TALLOWBY_TEST_ASAN)
inline constexpr bool kAddressLimitWorks = false;
#else
inline constexpr bool kAddressLimitWorks = true;
#endif

// The exit code of a child whose work threw; what it gave back is then the exception's message.
inline constexpr int kChildThrew = 70;
// The exit code of a child that could not set its limit.
inline constexpr int kNoLimit = 77;

struct ChildRun {
  bool exited = false;  // false: the child died of a signal (an uncaught exception aborts it)
  int code = -1;        // its exit code, when it exited
  int signal = 0;       // the signal that ended it, when it did not
  std::string out;      // what work gave back
};

// The bytes of address space the process has now (VmSize), 0 when unknown.
inline uint64_t AddressSpaceNow() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmSize:") {
      uint64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

// Runs work in a forked child whose address space may grow by `room` bytes past what it has when it starts,
// and gives back how the child ended with the text work returned (exit code 0 after work returned, kChildThrew
// after it threw).
inline ChildRun RunUnderAddressLimit(uint64_t room, const std::function<std::string()>& work) {
  ChildRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const rlimit limit{AddressSpaceNow() + room, RLIM_INFINITY};
    if (limit.rlim_cur == room || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(kNoLimit);
    // The child never returns into the test's own runner, whatever work does.
    int code = 0;
    std::string out;
    try {
      out = work();
    } catch (const std::exception& e) {
      code = kChildThrew;
      out = e.what();
    } catch (...) {
      code = kChildThrew;
    }
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) ::_exit(78);
      done += static_cast<size_t>(n);
    }
    ::_exit(code);
  }
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return run;
  }
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return run;
  run.exited = WIFEXITED(status);
  if (run.exited) run.code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}
