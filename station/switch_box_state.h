#pragma once

#include <QString>

#include <cstdint>

namespace vantelo {

/// The number of cameras a switch box selects between.
inline constexpr int16_t kSwitchBoxCameras = 8;

/// Where the switch box stands: the camera it selects, whether its line could be written, and
/// the picture file of the camera captured last.
class SwitchBoxState {
public:
  /// Camera 1..8, or 0 when none is active.
  int16_t currentCamera() const { return currentCamera_; }
  /// Takes a camera 1..8; anything else means none is active.
  void setCurrentCamera(int16_t camera) {
    currentCamera_ = camera >= 1 && camera <= kSwitchBoxCameras ? camera : int16_t{0};
  }
  /// Moves on to the next camera number: 1 after the last one, and after none.
  void advance() {
    currentCamera_ =
        currentCamera_ >= kSwitchBoxCameras ? int16_t{1} : static_cast<int16_t>(currentCamera_ + 1);
  }

  /// The last command could not be sent.
  bool failing() const { return failing_; }
  /// Records whether the last command went out; true when that differs from the one before.
  [[nodiscard]] bool commandSent(bool sent) {
    const bool changed = sent == failing_;
    failing_ = !sent;
    return changed;
  }

  /// The picture path of the camera captured last, in switch-box mode.
  const QString& imagePath() const { return imagePath_; }
  void setImagePath(const QString& path) { imagePath_ = path; }

private:
  int16_t currentCamera_ = 1;
  bool failing_ = false;
  QString imagePath_;
};

} // namespace vantelo
