#include "webserver/access_log.h"

namespace vantelo {

AccessLog::AccessLog(qsizetype capacity, QObject* parent) : QObject(parent), capacity_(capacity) {}

void AccessLog::addLine() {
  if (static_cast<qsizetype>(lines_.size()) >= capacity_) {
    lines_.pop_front();
    emit oldestDropped();
  }
  lines_.emplace_back();
  emit lineAdded();
}

void AccessLog::AppendLog(const QString& text) {
  if (lines_.empty()) {
    lines_.emplace_back();
    emit lineAdded();
  }
  QString& newest = lines_.back();
  newest += QLatin1Char(' ') + text;
  emit newestChanged(newest);
}

} // namespace vantelo
