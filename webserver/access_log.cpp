#include "webserver/access_log.h"

namespace vantelo {

namespace {

constexpr qsizetype kUsualLineLength = 64;

} // namespace

AccessLog::AccessLog(qsizetype capacity, QObject* parent) : QObject(parent), capacity_(capacity) {}

void AccessLog::addLine() {
  if (static_cast<qsizetype>(lines_.size()) >= capacity_) {
    lines_.pop_front();
    emit oldestDropped();
  }
  // Room for the address, the time and a request of the usual length, which are appended one
  // after the other.
  lines_.emplace_back().reserve(kUsualLineLength);
  emit lineAdded();
}

void AccessLog::AppendLog(const QString& text) {
  if (lines_.empty()) {
    lines_.emplace_back();
    emit lineAdded();
  }
  QString& newest = lines_.back();
  newest.append(QLatin1Char(' ')).append(text);
  emit newestChanged(newest);
}

} // namespace vantelo
