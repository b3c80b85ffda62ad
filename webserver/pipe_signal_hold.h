#pragma once

#include <pthread.h>
#include <signal.h>

namespace vantelo {

/// SIGPIPE held back while files are sent: sendfile(2), unlike sendmsg, has no flag that turns a
/// broken connection's signal, which would end the process, into its EPIPE failure alone. The
/// signal is blocked at the first `block` within the outermost open scope, and the thread's mask
/// comes back when that scope closes, so that a turn serving many files pays for it once; a
/// signal raised meanwhile is taken first.
class PipeSignalHold {
public:
  class Scope {
  public:
    explicit Scope(PipeSignalHold& hold) : hold_(hold) { ++hold_.depth_; }
    ~Scope() {
      if (--hold_.depth_ == 0) {
        hold_.release();
      }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    PipeSignalHold& hold_;
  };

  PipeSignalHold() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
  }

  /// Within a scope: blocks the signal unless that is done.
  void block() {
    if (!blocked_) {
      pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
      blocked_ = true;
    }
  }
  /// A send failed on a broken connection, which raised the signal.
  void noteBroken() { broken_ = true; }

private:
  void release() {
    if (!blocked_) {
      return;
    }
    if (broken_) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    blocked_ = false;
    broken_ = false;
  }

  sigset_t pipe_{};
  sigset_t before_{};
  int depth_ = 0;
  bool blocked_ = false;
  bool broken_ = false;
};

} // namespace vantelo
