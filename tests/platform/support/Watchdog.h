// Ends the test program with a message when the code it guards has not returned in time, so that a
// hang fails the run instead of stalling it. Not a speed check: the time allowed is generous.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstring>

class Watchdog {
 public:
  Watchdog(unsigned seconds, const char* what) {
    What() = what;
    previous_ = ::signal(SIGALRM, &Fire);
    ::alarm(seconds);
  }
  ~Watchdog() {
    ::alarm(0);
    ::signal(SIGALRM, previous_);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  static const char*& What() {
    static const char* what = "";
    return what;
  }
  static void Fire(int) {
    static const char prefix[] = "\nWatchdog: did not return: ";
    (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!::write(STDERR_FILENO, What(), std::strlen(What()));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(1);
  }
  sighandler_t previous_;
};
