#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vantelo {

struct StationContext;

/// The number at the start of a text (" 2 cams", "-1", "2.5"), rounded to a whole number with a
/// half going to the even neighbour as every stored number does; 0 when the text starts with
/// none. How the variant settings VideoDeviceNumber and RASDialUpNumber, and the options
/// dialog's value panels, become numbers.
[[nodiscard]] int32_t NumberAtStart(const QString& text);

/// The camera kind a device name selects: "Color QuickCam" or "QuickCam" at its start, exact and
/// case-sensitive; every other name is an ordinary device.
[[nodiscard]] int32_t CameraKindOf(const QByteArray& deviceName);

/// The library's driver naming call; tests replace it to reach a device without a name.
using DriverGetNameCall = int32_t (*)(int32_t window, char* name, int32_t size);

/// How opening the capture device ended.
enum class DeviceOpening { Ready, NotConnected, Unnamed, NotInitialised };

/// Connects driver VideoDevice to the capture window, names it (the name gives CameraKind) and
/// starts its preview at `previewRate` with capture initialised; then VideoReady is true. With
/// `requireName` a device that gives no name is left unready; without, it is used all the same
/// as an ordinary device. A device whose capture cannot be initialised is left unready; one whose
/// preview does not start is ready with a lasting camera problem. Start-up and the options'
/// Apply share this.
[[nodiscard]] DeviceOpening OpenVideoDevice(StationContext& ctx, int32_t previewRate,
                                            bool requireName, DriverGetNameCall driverGetName);

} // namespace vantelo
