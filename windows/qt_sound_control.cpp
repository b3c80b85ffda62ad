#include "windows/qt_sound_control.h"

#include <QEventLoop>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace vantelo {

namespace {

constexpr int kLoadTimeoutMs = 2000;
constexpr int kStartTimeoutMs = 500;
constexpr int kPlayTimeoutMs = 3000;

/// Runs the event loop until `done` holds or the time is up; `signal` is what may change it.
template <typename Signal>
void WaitFor(QSoundEffect& effect, Signal signal, int timeoutMs,
             const std::function<bool()>& done) {
  if (done()) {
    return;
  }
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&effect, signal, &loop, [&] {
    if (done()) {
      loop.quit();
    }
  });
  timeout.start(timeoutMs);
  loop.exec();
}

} // namespace

QtSoundControl::QtSoundControl() = default;
QtSoundControl::~QtSoundControl() = default;

void QtSoundControl::configure() {
  // Notification off, wait-for-completion on and no sharing are how this control always works;
  // the "WaveAudio" device is the default audio output.
  effect_.reset();
}

void QtSoundControl::command(const QString& name) {
  if (name == QLatin1String("Open")) {
    open();
  } else if (name == QLatin1String("Play")) {
    play();
  } else if (name == QLatin1String("Close")) {
    effect_.reset();
  }
}

void QtSoundControl::open() {
  effect_ = std::make_unique<QSoundEffect>();
  effect_->setSource(QUrl::fromLocalFile(fileName_));
}

void QtSoundControl::play() {
  if (!effect_) {
    return;
  }
  QSoundEffect& effect = *effect_;
  WaitFor(effect, &QSoundEffect::statusChanged, kLoadTimeoutMs, [&effect] {
    return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error;
  });
  if (effect.status() != QSoundEffect::Ready) {
    return;
  }
  effect.play();
  // Playback starts asynchronously: first wait for it to begin, then for it to end.
  WaitFor(effect, &QSoundEffect::playingChanged, kStartTimeoutMs,
          [&effect] { return effect.isPlaying(); });
  WaitFor(effect, &QSoundEffect::playingChanged, kPlayTimeoutMs,
          [&effect] { return !effect.isPlaying(); });
}

} // namespace vantelo
