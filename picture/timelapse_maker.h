#pragma once

#include "picture/timelapse_film.h"

#include <atomic>
#include <future>
#include <memory>
#include <optional>

namespace vantelo {

/// Makes films off the capture path: a film is made on a thread of its own at the lowest
/// processor and disk priority, one film at a time, and the caller hears of it when it asks
/// next; nothing here ever waits for the film but wait() and the destructor. Destroying the
/// maker stops a film still being made (nothing of it is left) and waits for its thread.
class TimelapseMaker {
public:
  TimelapseMaker() = default;
  ~TimelapseMaker();
  TimelapseMaker(const TimelapseMaker&) = delete;
  TimelapseMaker& operator=(const TimelapseMaker&) = delete;
  /// A maker moves with its film, which goes on: the film's thread shares only its stop flag.
  TimelapseMaker(TimelapseMaker&&) noexcept = default;
  TimelapseMaker& operator=(TimelapseMaker&&) = delete;

  /// Starts making the film of `day` of the archive under `archiveDirectory`; false, and nothing
  /// started, while another film is being made or its result has not been handed back.
  [[nodiscard]] bool start(const QString& archiveDirectory, QDate day, const FilmOptions& options);
  /// The film that has been finished since the last call, if any.
  [[nodiscard]] std::optional<FilmResult> finished();
  /// Blocks until the film being made, if any, is done; its result stays for finished().
  void wait() const;

private:
  std::future<FilmResult> film_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

} // namespace vantelo
