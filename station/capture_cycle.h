#pragma once

#include "station/dialup_link.h"
#include "station/ftp_transport.h"

#include <QString>

#include <cstdint>

namespace vantelo {

struct StationContext;

/// The tick of tmrMain for every camera but the QuickCam kinds, which tick at their preview rate.
inline constexpr int kOrdinaryTickMs = 1000;

/// Debug lines beyond this many make the tick empty the debug list.
inline constexpr int kDebugListLimit = 500;

/// Turns the capture cycle on or off, as told by the face on VideoButton; nothing while the
/// device is not ready.
void ToggleCapture(StationContext& ctx);

/// A click on SnapshotButton: the next tick captures; with the cycle off, the picture is taken
/// at once.
void SnapshotClick(StationContext& ctx);

/// The transport steps the tick hands its turns to: the link check and the dial-up step of the
/// dial-up link, the logon and transfer steps of the FTP transport. Tests put recorders in.
struct TransportSteps {
  void (*LinkCheck)(StationContext& ctx) = vantelo::LinkCheck;
  void (*DialUpStep)(StationContext& ctx) = vantelo::DialUpStep;
  void (*FtpLogonStep)(StationContext& ctx) = vantelo::FtpLogonStep;
  void (*FtpTransferStep)(StationContext& ctx) = vantelo::FtpTransferStep;
};

/// One tick of tmrMain: hold-off, events, debug list, link check, dial-up step, FTP logon,
/// capture file check, FTP transfer, then the countdown or a capture. With AlignToClock and an
/// interval that divides an hour or a day, the countdown counts the clock's seconds to the next
/// multiple of the interval and the capture falls on it; a tick that comes late captures at once.
/// After a capture the archive's retention gets its turn.
void TmrMainTick(StationContext& ctx, const TransportSteps& steps);

/// CaptureRate x Scale in the cycle's 16-bit arithmetic, limited to 32767 where it would not fit.
[[nodiscard]] int16_t CaptureTicks(int16_t captureRate, int16_t scale);

/// camera.wav beside the program or in its install's share/vantelo.
[[nodiscard]] QString ShutterSoundPath(const StationContext& ctx);

} // namespace vantelo
