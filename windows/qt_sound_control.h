#pragma once

#include "interfaces/sound_control.h"

#include <memory>

class QSoundEffect;

namespace vantelo {

/// The shutter sound over QSoundEffect. "Open" loads the file, "Play" plays it and waits for the
/// end with the event loop running (wait-for-completion), "Close" releases the device. A machine
/// without a sound device plays nothing; no wait lasts longer than a few seconds.
class QtSoundControl final : public SoundControl {
public:
  QtSoundControl();
  ~QtSoundControl() override;

  void configure() override;
  void setFileName(const QString& path) override { fileName_ = path; }
  void command(const QString& name) override;

private:
  void open();
  void play();

  QString fileName_;
  std::unique_ptr<QSoundEffect> effect_;
};

} // namespace vantelo
