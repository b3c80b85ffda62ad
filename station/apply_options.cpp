#include "station/apply_options.h"

#include "interfaces/dialup_control.h"
#include "interfaces/message_box.h"
#include "korrin32.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "settings/value_conversion.h"
#include "station/dialup_link.h"
#include "station/ftp_transport.h"
#include "station/grab_and_save.h"
#include "station/motion_options.h"
#include "station/options_dialog.h"
#include "station/picture_options.h"
#include "station/s3_options.h"
#include "station/startup.h"
#include "station/station_context.h"
#include "station/station_messages.h"
#include "station/station_runtime.h"
#include "station/station_settings.h"
#include "station/video_device.h"
#include "station/web_options.h"
#include "webserver/request_rules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

namespace vantelo {

namespace {

constexpr int32_t kAppliedPreviewRate = 1;

/// The port text as a port Apply accepts: a whole number 1..32767, blanks around it allowed.
std::optional<int16_t> PortOf(const QString& text) {
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  if (!ok || port < kWebServerPortRange.minimum || port > kWebServerPortRange.maximum) {
    return std::nullopt;
  }
  return static_cast<int16_t>(port);
}

int16_t ToInt16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

/// The name of the VideoDrivers entry with the given index, trimmed; empty when there is none.
QString DriverName(const StationState& state, int32_t index) {
  const auto found =
      std::find_if(state.VideoDrivers.begin(), state.VideoDrivers.end(),
                   [index](const VideoDriverEntry& driver) { return driver.Index == index; });
  return found != state.VideoDrivers.end() ? TrimBlanks(found->Name) : QString();
}

DeviceOpening ReinitialiseDevice(StationContext& ctx) {
  StationState& state = ctx.state;
  state.PreviewRate = 0;
  // A device that was never connected refuses the disconnect; the reconnect follows anyway and
  // its own result says whether the device works.
  [[maybe_unused]] const int32_t disconnected = MIPTVDriverDisconnect(state.CaptureWindowHandle);
  state.VideoReady = false;
  state.VideoDevice = NumberAtStart(ctx.settings.VideoDeviceNumber);
  return OpenVideoDevice(ctx, kAppliedPreviewRate, false, MIPTVDriverGetName);
}

/// Takes over what the controls do not write at once.
void TakeOverControls(StationContext& ctx, const OptionsForm& form, int16_t port) {
  Settings& settings = ctx.settings;
  StationState& state = ctx.state;

  if (const QString outFile = TrimBlanks(form.imageFile); outFile != settings.ImageFilePath) {
    settings.ImageFilePath = outFile;
  }
  if (const int32_t rate = NumberAtStart(form.captureRateText); rate != settings.CaptureRate) {
    settings.CaptureRate = ToInt16(rate);
    state.cycle.setCountdown(0);
  }
  if (const int32_t quality = NumberAtStart(form.qualityText); quality != settings.CaptureQuality) {
    settings.CaptureQuality = quality;
  }
  settings.AutoStart = form.autoStart;
  settings.SoundSetting = form.soundOn ? -1 : 0;

  settings.FTPStatus = form.ftpEnabled;
  settings.FTPUserID = TrimBlanks(form.ftpUser);
  settings.FTPPassword = TrimBlanks(form.ftpPassword);
  settings.FTPRemoteHost = TrimBlanks(form.ftpHost);
  settings.FTPRemoteFile = TrimBlanks(form.ftpRemoteFile);
  settings.FTPProtocol = form.ftpProtocol;
  settings.FTPAtomicUpload = form.ftpAtomicUpload;

  settings.RASStatus = form.dialUpEnabled;
  settings.LANStatus = form.lanEnabled;
  settings.RASUserID = TrimBlanks(form.logonName);
  settings.RASPassword = TrimBlanks(form.logonPassword);
  settings.RASDomainName = TrimBlanks(form.logonDomain);

  settings.WebServerPort = port;
  TakeOverPictureOptions(form, settings);
  TakeOverS3Options(form, settings);
  TakeOverWebOptions(form, settings);
  TakeOverMotionOptions(form, settings);
}

/// A picture directory that does not exist is made when the user agrees: otherwise every cycle
/// would fail to write the picture.
void OfferToCreatePictureDirectory(StationContext& ctx) {
  const QString path = PicturePath(ctx.settings);
  if (path.isEmpty()) {
    return;
  }
  const QString directory = QFileInfo(path).absolutePath();
  if (QFileInfo::exists(directory) ||
      ctx.messages.show(PictureDirectoryMissingMessage(directory), MessageButtons::YesNo,
                        MessageIcon::Question) != MessageAnswer::Yes) {
    return;
  }
  errno = 0;
  if (!QDir().mkpath(directory)) {
    ctx.messages.show(StationMessages::tr("The picture directory %1 could not be created: %2")
                          .arg(directory, qt_error_string(errno)),
                      MessageButtons::Ok, MessageIcon::Warning);
  }
}

/// The port Apply and OK take over with the rest of the form, or none after telling the user
/// which value they refuse: the port, a film size or a web user's name.
std::optional<int16_t> AcceptedPort(StationContext& ctx, const OptionsForm& form) {
  const std::optional<int16_t> port = PortOf(form.webServerPort);
  if (!port) {
    ctx.messages.show(InvalidPortMessage());
    return std::nullopt;
  }
  for (const QString& refusal : {FilmSizeRefusal(form.timelapseSize), WebOptionsRefusal(form)}) {
    if (!refusal.isEmpty()) {
      ctx.messages.show(refusal);
      return std::nullopt;
    }
  }
  return port;
}

} // namespace

QString PictureDirectoryMissingMessage(const QString& directory) {
  return StationMessages::tr("The picture directory %1 does not exist. Create it?").arg(directory);
}

QString InvalidPortMessage() {
  return StationMessages::tr("The web server port must be a whole number from %1 to %2.")
      .arg(kWebServerPortRange.minimum)
      .arg(kWebServerPortRange.maximum);
}

bool ApplyOptions(StationContext& ctx, SettingsStore& store, OptionsForm& form,
                  OptionsWindow& window) {
  const std::optional<int16_t> port = AcceptedPort(ctx, form);
  if (!port) {
    return false;
  }
  Settings& settings = ctx.settings;
  StationState& state = ctx.state;

  const int16_t servedPort = settings.WebServerPort;
  const QString servedHome = homeDirectoryFromImagePath(settings.ImageFilePath);
  TakeOverControls(ctx, form, *port);
  OfferToCreatePictureDirectory(ctx);
  store.write(QStringLiteral("Settings"), QStringLiteral("WebServerPort"),
              QString::number(settings.WebServerPort));
  if (state.dialUpLink.supported()) {
    ctx.dialUp.setUserName(settings.RASUserID);
    ctx.dialUp.setPassword(settings.RASPassword);
    ctx.dialUp.setDomain(settings.RASDomainName);
  }
  form.applyEnabled = false;

  window.setBusy(true);
  // The port's own write goes unreported: the save right after writes it again and says a failure.
  SaveStationSettings(ctx, store);
  const DeviceOpening opening = ReinitialiseDevice(ctx);
  window.setBusy(false);

  if (opening != DeviceOpening::Ready) {
    ctx.messages.show(
        StationMessages::tr("%1 is not available!").arg(DriverName(state, state.VideoDevice)));
  }
  if (settings.WebServer) {
    // A running server keeps its port and home directory: a new one takes the server there.
    if (settings.WebServerPort != servedPort ||
        homeDirectoryFromImagePath(settings.ImageFilePath) != servedHome) {
      ctx.runtime.unloadWebServer();
    }
    ctx.runtime.loadWebServer();
  } else {
    ctx.runtime.unloadWebServer();
  }
  KeepBaseline(ctx, form);
  ShowAppliedWebUsers(settings, form);
  return true;
}

bool ConfirmOptions(StationContext& ctx, SettingsStore& store, OptionsForm& form,
                    OptionsWindow& window) {
  if (!AcceptedPort(ctx, form)) {
    return false;
  }
  Settings& settings = ctx.settings;
  if (!form.ftpEnabled) {
    SwitchFtpTransportOff(ctx);
  }
  if (!form.dialUpEnabled) {
    settings.LANStatus = true;
    settings.RASStatus = false;
    HangUpDialUp(ctx);
    ctx.state.dialUpLink.setLinkUp(true);
  }
  for (size_t i = 0; i < form.cameras.size(); ++i) {
    settings.Camera[i] = form.cameras[i] ? 1 : 0;
  }
  return ApplyOptions(ctx, store, form, window);
}

} // namespace vantelo
