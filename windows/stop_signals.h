#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vantelo {

/// Turns SIGTERM and SIGINT into a call on the GUI thread, so a service manager or a terminal
/// stops the station the way File Exit does. The handler only writes a byte to a socket pair;
/// everything else happens in the event loop. One instance per process.
class StopSignals : public QObject {
  Q_OBJECT

public:
  explicit StopSignals(std::function<void()> onStop, QObject* parent = nullptr);
  ~StopSignals() override;

  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  void drain();

  std::function<void()> onStop_;
  QSocketNotifier* notifier_ = nullptr;
};

} // namespace vantelo
