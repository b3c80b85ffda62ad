/*
 * Counts viewers by the lifetime of their seats and keeps the newest picture, announcing changes
 * of both by signals.
 */
#include "webserver/live_feed.h"

#include <QFile>

#include <algorithm>

namespace vantelo {

LiveFeed::LiveFeed(const QString& streamName, int maxViewers, QObject* parent)
    : QObject(parent), streamPath_('/' + (streamName.isEmpty() ? QByteArrayLiteral("live.mjpg")
                                                               : QFile::encodeName(streamName))),
      maxViewers_(std::max(maxViewers, 1)) {}

// Does not check the limit, which takeSeat() does beforehand; the count is already updated when
// the signal goes out.
LiveFeed::Seat::Seat(LiveFeed& feed) : feed_(feed) {
  emit feed_.viewersChanged(++feed_.viewers_);
}

LiveFeed::Seat::~Seat() {
  emit feed_.viewersChanged(--feed_.viewers_);
}

std::unique_ptr<LiveFeed::Seat> LiveFeed::takeSeat() {
  if (viewers_ >= maxViewers_) {
    return nullptr;
  }
  return std::make_unique<Seat>(*this);
}

void LiveFeed::publish(QByteArray jpeg) {
  newest_.jpeg = std::move(jpeg);
  ++newest_.serial;
  // Emitted last, so a slot that reads newest() finds the new picture with its serial.
  emit framePublished();
}

} // namespace vantelo
