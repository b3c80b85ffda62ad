#include "station/ftp_transport.h"

#include "settings/settings.h"
#include "station/platform/ftp_control.h"
#include "station/station_context.h"

namespace vantelo {

namespace {

void DebugFtpState(StationContext& ctx) {
  AddDebugLine(ctx, QStringLiteral("tmrMain_Timer:FTP State: %1 ").arg(ctx.state.FTPState));
}

} // namespace

void FtpLogonStep(StationContext& ctx) {
  StationState& state = ctx.state;
  FtpControl& ftp = ctx.FTP;
  DebugFtpState(ctx);
  if (state.FTPState == 0) {
    ftp.TransferMode = FtpTransferMode::Binary;
    ftp.RemoteHost = ctx.settings.FTPRemoteHost;
    ftp.User = ctx.settings.FTPUserID;
    ftp.Password = ctx.settings.FTPPassword;
    if (ftp.setAction(FtpAction::Logon) == FtpError::None) {
      state.FTPState = 1;
    }
    SetStatus(ctx, QStringLiteral(" Connecting to FTP Server: %1").arg(state.FTPState));
  } else if (state.FTPState == 1) {
    state.FTPConnected = true;
    SetStatus(ctx, QStringLiteral(" Connection to FTP Server Established"));
  }
  DebugFtpState(ctx);
}

void FtpTransferStep(StationContext& ctx) {
  StationState& state = ctx.state;
  FtpControl& ftp = ctx.FTP;
  DebugFtpState(ctx);
  if (state.FTPConnected && state.Countdown == 1) {
    // Fails while nothing has been uploaded yet; the upload overwrites the file anyway.
    ftp.setAction(FtpAction::DeleteFile);
    SetStatus(ctx, QStringLiteral(" Removing Image on FTP Server..."));
  }
  if (state.FTPConnected && state.Countdown <= 0) {
    SetStatus(ctx, QStringLiteral(" Sending Image to FTP Server..."));
    AddDebugLine(ctx, QStringLiteral("tmrMain_Timer:FTP State: Sending Image to FTP Server"));
    DebugFtpState(ctx);
    // Cleared first: a failed upload is not repeated, the next image goes one cycle later.
    state.ImagePending = false;
    ftp.LocalFile = ctx.settings.TargetDirectoryOfImage;
    ftp.RemoteFile = ctx.settings.FTPRemoteFile;
    ftp.setAction(FtpAction::Upload);
    DebugFtpState(ctx);
  }
}

void SwitchFtpTransportOff(StationContext& ctx) {
  StationState& state = ctx.state;
  ctx.settings.FTPStatus = false;
  state.FTPConnected = false;
  if (state.FTPState == 1) {
    ctx.FTP.setAction(FtpAction::Logoff);
  }
  state.FTPState = 0;
}

} // namespace vantelo
