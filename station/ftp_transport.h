#pragma once

namespace vantelo {

struct StationContext;

/// The FTP logon step of the tick: while LinkUp and FTPStatus are on and FTPConnected is off.
/// A logon takes two ticks: the one that logs on and the one that records the connection; a
/// failed logon is tried again on the next tick.
void FtpLogonStep(StationContext& ctx);

/// The FTP transfer step of the tick, while an image is pending: the remote copy is deleted on
/// the tick before the capture, and the image written one cycle earlier is uploaded on the
/// capture tick. Failures are ignored; a failed upload is not repeated.
void FtpTransferStep(StationContext& ctx);

/// Switches the FTP transport off, as the options dialog does when its box is unticked: the
/// station logs off and stays off until the transport is switched on again.
void SwitchFtpTransportOff(StationContext& ctx);

} // namespace vantelo
