#include "station/ftp_transport.h"

#include "interfaces/ftp_temporary_name.h"
#include "settings/settings.h"
#include "station/grab_and_save.h"
#include "station/lasting_problems.h"
#include "station/station_context.h"

#include <array>
#include <utility>

namespace vantelo {

namespace {

constexpr std::array<std::pair<const char*, FtpProtocol>, 4> kProtocolNames{{
    {"FTP", FtpProtocol::Ftp},
    {"FTPS", FtpProtocol::Ftps},
    {"FTPS-implicit", FtpProtocol::FtpsImplicit},
    {"SFTP", FtpProtocol::Sftp},
}};

/// The logon's state as the debug and status lines number it: 0 logged off, 1 logged on.
int FtpStateNumber(FtpLink link) {
  return link == FtpLink::LoggedOff ? 0 : 1;
}

void DebugFtpState(StationContext& ctx) {
  AddDebugLine(ctx, QStringLiteral("tmrMain_Timer:FTP State: %1 ")
                        .arg(FtpStateNumber(ctx.state.ftpUpload.link())));
}

/// Shows what the last action reported in the debug window: its error and the control's notes.
/// Descriptions never hold credentials.
void DebugFtpOutcome(StationContext& ctx) {
  FtpControl& ftp = ctx.ftp;
  if (ftp.lastError() != FtpError::None) {
    AddDebugLine(ctx, QStringLiteral("FTP_AsyncError: %1 %2")
                          .arg(static_cast<int>(ftp.lastError()))
                          .arg(ftp.lastErrorDescription()));
    // An answer that comes after the transport was switched off is no problem of the station's.
    if (ctx.settings.FTPStatus) {
      ReportProblem(ctx, ProblemSource::Ftp,
                    ShownText::verbatim(QStringLiteral("%1: %2"))
                        .arg(ctx.settings.FTPRemoteHost, ftp.lastErrorDescription()));
    }
  } else {
    ClearProblem(ctx, ProblemSource::Ftp);
  }
  for (const QString& note : ftp.takeNotes()) {
    AddDebugLine(ctx, QStringLiteral("FTP: ") + note);
  }
}

/// A connect text, with " (not verified)" after it while a secure protocol runs unverified.
ShownText ConnectText(const StationContext& ctx, const ShownText& text) {
  const std::optional<FtpProtocol> protocol = FtpProtocolFromSetting(ctx.settings.FTPProtocol);
  const bool secure = protocol && *protocol != FtpProtocol::Ftp;
  if (!secure || ctx.settings.FTPVerify) {
    return text;
  }
  return ShownText::verbatim(QStringLiteral("%1%2")).arg(text, ShownText::of(" (not verified)"));
}

/// The server the settings name, reached by `protocol`.
FtpServer ServerOf(const Settings& settings, FtpProtocol protocol) {
  return {.protocol = protocol,
          .remoteHost = settings.FTPRemoteHost,
          .user = settings.FTPUserID,
          .password = settings.FTPPassword,
          .verify = settings.FTPVerify,
          .caFile = settings.FTPCAFile,
          .knownHosts = settings.FTPKnownHosts,
          .keyFile = settings.FTPKeyFile,
          .transferMode = FtpTransferMode::Binary};
}

} // namespace

std::optional<FtpProtocol> FtpProtocolFromSetting(const QString& text) {
  if (text.trimmed().isEmpty()) {
    return FtpProtocol::Ftp;
  }
  for (const auto& [name, protocol] : kProtocolNames) {
    if (text.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
      return protocol;
    }
  }
  return std::nullopt;
}

QString FtpProtocolSettingName(FtpProtocol protocol) {
  for (const auto& [name, named] : kProtocolNames) {
    if (named == protocol) {
      return QString::fromLatin1(name);
    }
  }
  Q_UNREACHABLE();
}

void FtpLogonStep(StationContext& ctx) {
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  FtpControl& ftp = ctx.ftp;
  DebugFtpState(ctx);
  if (state.ftpUpload.link() == FtpLink::LoggedOff) {
    if (ftp.busy()) {
      // The logon started on an earlier tick has not been answered yet; the cycle goes on.
      return;
    }
    if (const auto protocol = FtpProtocolFromSetting(settings.FTPProtocol)) {
      ftp.logon(ServerOf(settings, *protocol), [&ctx](FtpError error) {
        // A logon answered after the transport was switched off is not taken.
        if (error == FtpError::None && ctx.settings.FTPStatus &&
            ctx.state.ftpUpload.link() == FtpLink::LoggedOff) {
          ctx.state.ftpUpload.setLink(FtpLink::LogonAccepted);
          SetStatus(ctx, ConnectText(ctx, ShownText::of(" Connecting to FTP Server: 1")));
        }
        DebugFtpOutcome(ctx);
      });
    } else {
      AddDebugLine(ctx, QStringLiteral("FTP: unknown FTPProtocol \"%1\"; use FTP, FTPS, "
                                       "FTPS-implicit or SFTP")
                            .arg(settings.FTPProtocol));
    }
    if (state.ftpUpload.link() == FtpLink::LoggedOff) {
      SetStatus(ctx, ConnectText(ctx, ShownText::of(" Connecting to FTP Server: 0")));
    }
  } else if (state.ftpUpload.link() == FtpLink::LogonAccepted) {
    state.ftpUpload.setLink(FtpLink::Connected);
    SetStatus(ctx, ConnectText(ctx, ShownText::of(" Connection to FTP Server Established")));
  }
  DebugFtpState(ctx);
}

void FtpTransferStep(StationContext& ctx) {
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  FtpControl& ftp = ctx.ftp;
  DebugFtpState(ctx);
  if (state.ftpUpload.link() != FtpLink::Connected) {
    return;
  }
  if (state.cycle.countdown() == 1 && !ftp.busy()) {
    // Fails while there is nothing to remove, which is the rule with atomic publishing: deleting
    // the published file would only open the gap the rename closes.
    const QString removed =
        settings.FTPAtomicUpload
            ? temporaryRemoteFileName(settings.FTPRemoteFile, PicturePath(settings))
            : state.ftpUpload.publishedName();
    ftp.remove(removed, [](FtpError) {});
    SetStatus(ctx, ShownText::of(" Removing Image on FTP Server..."));
  }
  if (state.cycle.countdown() > 0 && !state.ftpUpload.uploadWaiting()) {
    return;
  }
  if (ftp.busy()) {
    // The picture file is replaced whole by each capture, so what goes once the control is free
    // is the newest picture, never a part of one.
    state.ftpUpload.waitForControl();
    return;
  }
  SetStatus(ctx, ShownText::of(" Sending Image to FTP Server..."));
  AddDebugLine(ctx, QStringLiteral("tmrMain_Timer:FTP State: Sending Image to FTP Server"));
  DebugFtpState(ctx);
  // Cleared first: a failed upload is not repeated, the next image goes one cycle later.
  state.ftpUpload.sendingStarted(settings.FTPRemoteFile);
  ftp.upload({PicturePath(settings), settings.FTPRemoteFile, settings.FTPAtomicUpload},
             [&ctx](FtpError) {
               DebugFtpOutcome(ctx);
               DebugFtpState(ctx);
             });
}

void SwitchFtpTransportOff(StationContext& ctx) {
  StationState& state = ctx.state;
  ctx.settings.FTPStatus = false;
  if (state.ftpUpload.link() != FtpLink::LoggedOff) {
    ctx.ftp.logoff();
  }
  state.ftpUpload.setLink(FtpLink::LoggedOff);
  ClearProblem(ctx, ProblemSource::Ftp);
}

} // namespace vantelo
