/*
 * Runs one outside program per motion event and kills it when it takes too long. start() sets up
 * the process, its group and its time limit; the finished or errorOccurred handler clears
 * process_, which is what lets the next start() through. Outcomes come back through report_ and
 * ended().
 */
#include "station/motion_command.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace vantelo {

MotionCommand::MotionCommand(std::function<void(const QString&)> report, QObject* parent)
    : QObject(parent), report_(std::move(report)) {}

MotionCommand::~MotionCommand() {
  // A program still running when the station ends is not left behind.
  if (process_ != nullptr) {
    killGroup();
    // Gives the killed program up to a second to be collected. The finished handler can run inside
    // this call and set process_ to null.
    process_->waitForFinished(1000);
  }
}

bool MotionCommand::start(const QStringList& command, const QString& picture, const QDateTime& at,
                          double changedShare) {
  if (command.isEmpty() || process_ != nullptr) {
    return false;
  }
  process_ = new QProcess(this);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VANTELO_MOTION_TIME"), at.toString(Qt::ISODate));
  environment.insert(QStringLiteral("VANTELO_MOTION_CHANGED"),
                     QString::number(changedShare * 100.0, 'f', 1));
  process_->setProcessEnvironment(environment);
  process_->setProgram(command.first());
  process_->setArguments(command.mid(1) << picture);
  process_->setStandardInputFile(QProcess::nullDevice());
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  // A group of its own, so that the limit also ends what the program started.
  process_->setChildProcessModifier([] { ::setpgid(0, 0); });
  auto* limit = new QTimer(process_);
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, this, [this] {
    report_(QStringLiteral("OnMotion killed after %1 s")
                .arg(static_cast<double>(limit_.count()) / 1000.0));
    killGroup();
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only a failed start comes without finished. After a crash the finished handler clears up, so
    // doing it here as well would end one run twice.
    if (error != QProcess::FailedToStart) {
      return;
    }
    report_(QStringLiteral("OnMotion not started: %1").arg(process_->errorString()));
    process_->deleteLater();
    process_ = nullptr;
    emit ended();
  });
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    // A killed program counts as a crash, so the limit's own report is not followed by a second
    // one.
    if (status == QProcess::NormalExit && code != 0) {
      report_(QStringLiteral("OnMotion ended with status %1").arg(code));
    }
    process_->deleteLater();
    process_ = nullptr;
    group_ = 0;
    emit ended();
  });
  process_->start();
  group_ = process_->processId();
  limit->start(limit_);
  return true;
}

void MotionCommand::killGroup() {
  // A 0 would make kill() hit the station's own group. The negated number names the child's group,
  // whose id is the child's process id because of setpgid(0, 0).
  if (group_ > 0) {
    ::kill(static_cast<pid_t>(-group_), SIGKILL);
  }
  if (process_ != nullptr) {
    process_->kill();
  }
}

} // namespace vantelo
