#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QProcess;

namespace vantelo {

/// The OnMotion program: started without a shell, the picture's path as its last argument and
/// the event in its environment (VANTELO_MOTION_TIME, the local time in ISO 8601, and
/// VANTELO_MOTION_CHANGED, the changed share in percent). One runs at a time; it runs in a
/// process group of its own, which is killed when it outlives its limit. Nothing waits for it.
class MotionCommand final : public QObject {
  Q_OBJECT

public:
  /// `report` receives what a person should know: a program that could not start, was killed or
  /// failed.
  explicit MotionCommand(std::function<void(const QString&)> report, QObject* parent = nullptr);
  ~MotionCommand() override;
  MotionCommand(const MotionCommand&) = delete;
  MotionCommand& operator=(const MotionCommand&) = delete;

  /// Starts `command` for the picture at `picture`. False, and nothing started, while the last
  /// one still runs or when `command` is empty.
  bool start(const QStringList& command, const QString& picture, const QDateTime& at,
             double changedShare);
  [[nodiscard]] bool running() const { return process_ != nullptr; }

  void setLimit(std::chrono::milliseconds limit) { limit_ = limit; }
  /// How long the program may run.
  static constexpr std::chrono::milliseconds DefaultLimit{30000};

signals:
  /// The program ended, by itself or killed.
  void ended();

private:
  void killGroup();

  std::function<void(const QString&)> report_;
  std::chrono::milliseconds limit_ = DefaultLimit;
  QProcess* process_ = nullptr;
  qint64 group_ = 0;
};

} // namespace vantelo
