#pragma once

#include "station/options_form.h"

#include <QString>

namespace vantelo {

struct StationContext;
class SettingsStore;

/// What Apply asks of the dialog window while the device is re-initialised.
class OptionsWindow {
public:
  virtual ~OptionsWindow() = default;
  /// The busy pointer on and input refused (true), or the normal pointer and input back.
  virtual void setBusy(bool busy) = 0;
};

/// The text Apply shows for a web server port it refuses.
[[nodiscard]] QString InvalidPortMessage();
/// The question Apply asks when the picture's directory does not exist.
[[nodiscard]] QString PictureDirectoryMissingMessage(const QString& directory);

/// Apply: takes over the values the controls do not write at once, writes the web server port
/// and then every setting, re-initialises the capture device on the capture window (always, so
/// a device that went away is found again) and switches the web server on or off. A port that is
/// not a whole number 1..32767, or a film size that is not one (FilmSizeRefusal), is refused with
/// a message before anything is taken over; the answer is then false, which the Apply button
/// needs no more than that message.
bool ApplyOptions(StationContext& ctx, SettingsStore& store, OptionsForm& form,
                  OptionsWindow& window);

/// OK: FTP transport and dial-up switched off when their boxes are unticked, the camera boxes
/// taken over, then Apply. False when Apply refused a value; nothing has then changed and the
/// dialog stays open. The caller closes the dialog on true.
[[nodiscard]] bool ConfirmOptions(StationContext& ctx, SettingsStore& store, OptionsForm& form,
                                  OptionsWindow& window);

} // namespace vantelo
