#pragma once

#include "interfaces/ftp_control.h"

#include <QString>

#include <optional>

namespace vantelo {

struct StationContext;

/// The protocol an FTPProtocol setting names ("FTP", "FTPS", "FTPS-implicit", "SFTP", in any
/// letter case; blank is FTP, as before the setting existed), or nothing for any other text.
std::optional<FtpProtocol> FtpProtocolFromSetting(const QString& text);

/// The text an FTPProtocol setting holds for `protocol`.
[[nodiscard]] QString FtpProtocolSettingName(FtpProtocol protocol);

/// The FTP logon step of the tick: while the link is up and FTPStatus is on and the FTP link is not
/// connected. A logon takes two ticks: the one that logs on and the one that records the
/// connection; a failed logon is tried again on the next tick. An unknown FTPProtocol fails the
/// logon: the station never guesses a protocol that may send the password in clear text.
void FtpLogonStep(StationContext& ctx);

/// The FTP transfer step of the tick, while an image is pending: on the tick before the capture
/// the remote copy is deleted (with atomic publishing only a temporary file an interrupted
/// upload left), and the image written one cycle earlier is uploaded on the capture tick.
/// Failures are ignored; a failed upload is not repeated.
void FtpTransferStep(StationContext& ctx);

/// Switches the FTP transport off, as the options dialog does when its box is unticked: the
/// station logs off and stays off until the transport is switched on again.
void SwitchFtpTransportOff(StationContext& ctx);

} // namespace vantelo
