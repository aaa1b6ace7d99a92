// An X server of the tests' own, and the DISPLAY variable pointed at it for one test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace rvl::test {

// Xvfb on a display it picks (written to the pipe once it takes clients; no reset when
// the last client leaves, so what one client draws stays for the next) with one screen of
// the given size ("800x600x24"), gone with the object. Empty display() when Xvfb is
// absent or does not start.
class Xvfb {
 public:
  explicit Xvfb(const char* screen) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO), dup2(null, STDOUT_FILENO);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", screen,
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    if (pid_ < 0) {
      close(ready[0]);
      return;
    }
    char number[16] = {};
    size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof number - 1 && (n = read(ready[0], number + got, sizeof number - 1 - got)) > 0) {
      got += size_t(n);
      if (number[got - 1] == '\n') break;
    }
    close(ready[0]);
    if (got > 1 && number[got - 1] == '\n') {
      display_.assign(1, ':');
      display_.append(number, got - 1);
    }
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Sets or unsets DISPLAY for one test and puts the old value back.
class DisplayVariable {
 public:
  explicit DisplayVariable(const char* value) {
    if (const char* old = std::getenv("DISPLAY")) old_ = old, had_ = true;
    if (value)
      setenv("DISPLAY", value, 1);
    else
      unsetenv("DISPLAY");
  }
  ~DisplayVariable() {
    if (had_)
      setenv("DISPLAY", old_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  DisplayVariable(const DisplayVariable&) = delete;
  DisplayVariable& operator=(const DisplayVariable&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace rvl::test
