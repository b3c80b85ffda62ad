#pragma once

#include "station/options_form.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantelo {

struct StationContext;
class SettingsStore;

/// The options dialog's procedures: opening, the reaction of every control, and closing. They
/// work on the station and on the dialog's controls as an OptionsForm, so the window only shows
/// the form and forwards the user's changes. Apply and OK are in apply_options.h.

/// Opening: the cycle off as ToggleCapture turns it off, VideoButton and tmrMain disabled, every
/// control filled from the station (the port from the store), the current camera moved on to the
/// next active camera, and OK and Apply disabled.
void OpenOptionsForm(StationContext& ctx, const SettingsStore& store, OptionsForm& form);

/// Closing, by OK, Cancel or the close box: VideoButton back on its VideoOn face, and the cycle
/// on again when it ran before the dialog opened or AutoStart is set.
void CloseOptionsForm(StationContext& ctx, const OptionsForm& form);

/// Cancel (and the close box, and Escape): every setting the controls wrote at once goes back to
/// what it was when the dialog opened or the last Apply took over; a link the controls hung up
/// stays down and is dialled again by the cycle.
void CancelOptions(StationContext& ctx, const OptionsForm& form);

/// Remembers the station as Cancel is to put it back (at opening, and after each Apply).
void KeepBaseline(const StationContext& ctx, OptionsForm& form);

/// Every change enables OK and Apply, also after an Apply has disabled Apply.
void EnableSave(OptionsForm& form);

/// Fills the dial-up list with the dialler's entries and selects RASDialUpNumber's.
void LoadEntries(StationContext& ctx, OptionsForm& form);

// The controls' reactions; each ends with EnableSave.
void CapRateMoved(OptionsForm& form, int position);
void CapQualityMoved(OptionsForm& form, int position);
void CycleMoved(StationContext& ctx, OptionsForm& form, int position);
void ScaleClicked(StationContext& ctx, OptionsForm& form, bool minutes);
void LoadModeClicked(StationContext& ctx, OptionsForm& form, bool inTray);
void FtpStatusClicked(StationContext& ctx, OptionsForm& form, bool checked);
void WebServerClicked(StationContext& ctx, OptionsForm& form, bool checked);
void AveswtClicked(StationContext& ctx, OptionsForm& form, bool checked);
/// The two network boxes set each other; on the dial-up family either click hangs the
/// station's own connection up and holds the cycle.
void LanStatusClicked(StationContext& ctx, OptionsForm& form, bool checked);
void RasStatusClicked(StationContext& ctx, OptionsForm& form, bool checked);
void DialUpDeviceChosen(StationContext& ctx, OptionsForm& form, int position);
/// Only the choice is kept; Apply switches the device.
void VideoDeviceChosen(StationContext& ctx, OptionsForm& form, int position);
void DirectoryChanged(StationContext& ctx, OptionsForm& form, const QString& text);
void CommPortMoved(StationContext& ctx, OptionsForm& form, int position);
/// The end of the directory browse: the chosen directory with a separator after it; a
/// cancelled browse (nothing chosen) leaves the box as it was.
void DirectoryBrowsed(StationContext& ctx, OptionsForm& form,
                      const std::optional<QString>& directory);
/// The end of the image-file browse; a cancelled browse leaves the box as it was.
void OutFileBrowsed(OptionsForm& form, const std::optional<QString>& file);

/// The capture driver's own dialogs, shown modally by the library's dialog provider. A camera
/// mode chosen in the format dialog becomes the [Camera] settings, which Apply writes.
enum class DriverDialog { Source, Format, Display };
void DriverDialogClicked(StationContext& ctx, OptionsForm& form, DriverDialog dialog);

} // namespace vantelo
