#include "station/options_dialog.h"

#include "interfaces/dialup_control.h"
#include "interfaces/message_box.h"
#include "korrin32.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "settings/value_conversion.h"
#include "station/capture_cycle.h"
#include "station/dialup_link.h"
#include "station/motion_options.h"
#include "station/picture_options.h"
#include "station/s3_options.h"
#include "station/station_context.h"
#include "station/station_runtime.h"
#include "station/station_view.h"
#include "station/switch_box.h"
#include "station/video_device.h"

#include <algorithm>

namespace vantelo {

namespace {

int Clamped(int value, SliderRange range) {
  return std::clamp(value, range.minimum, range.maximum);
}

} // namespace

void OpenOptionsForm(StationContext& ctx, const SettingsStore& store, OptionsForm& form) {
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  form = OptionsForm{};

  const bool captureWasOn = ctx.state.VideoButtonFace != VideoFace::VideoOn;
  if (captureWasOn) {
    ToggleCapture(ctx);
  }
  ctx.view.setVideoButtonEnabled(false);
  ctx.runtime.setTimerEnabled(false);

  // The port as stored, not as running: a server that could not take its port shows the user
  // what is configured.
  form.txtPort =
      store.read(QStringLiteral("Settings"), QStringLiteral("WebServerPort"), QStringLiteral("80"));
  form.txtOutFile = TrimBlanks(settings.TargetDirectoryOfImage);

  // Stored values beyond a slider's range (an edited store) show the slider at its end and the
  // panel at the stored value, so an untouched slider gives the stored value back to Apply.
  form.sldCapRate = Clamped(settings.CaptureRate, kCapRateRange);
  form.pnlCapRate = QString::number(settings.CaptureRate);
  form.sldCapQuality = Clamped(settings.CaptureQuality, kCapQualityRange);
  form.pnlCapQuality = QString::number(settings.CaptureQuality);

  form.optLoadInTray = settings.LoadInTray;
  form.optAutoStart = settings.AutoStart;
  form.optSoundOn = settings.SoundSetting != 0;

  form.chkFTPStatus = settings.FTPStatus;
  form.ftpBoxesEnabled = settings.FTPStatus;
  form.txtFTPUserID = settings.FTPUserID;
  form.txtFTPPassword = settings.FTPPassword;
  form.txtFTPRemoteHost = settings.FTPRemoteHost;
  form.txtFTPRemoteFile = settings.FTPRemoteFile;
  form.cboFTPProtocol = settings.FTPProtocol;
  form.chkFTPAtomicUpload = settings.FTPAtomicUpload;
  form.txtLogonName = settings.RASUserID;
  form.txtLogonPwd = settings.RASPassword;
  form.txtLogonDomain = settings.RASDomainName;
  form.chkRASStatus = settings.RASStatus;
  form.chkLANStatus = settings.LANStatus;
  form.chkAVESWT = settings.AVESWT;
  form.txtDirectory = settings.Directory;
  FillPictureOptions(settings, form);
  FillS3Options(settings, form);
  FillMotionOptions(settings, form);

  form.sldCycle = Clamped(settings.Cycle, kCycleRange);
  form.txtCommPort = settings.CommPort;
  form.pnlCycle = QString::number(form.sldCycle);
  form.VScrollCommPort = kCommPortSpinner.maximum;

  form.chkWebServer = settings.WebServer;
  form.optScaleMinutes = settings.Scale != 1;

  for (const VideoDriverEntry& driver : state.VideoDrivers) {
    form.cboVideoDevice << TrimBlanks(driver.Name) + QStringLiteral(" (") +
                               TrimBlanks(driver.Version) + QLatin1Char(')');
  }
  if (const std::optional<int32_t> device = TextToInt32(settings.VideoDeviceNumber);
      device && *device >= 0 && *device < form.cboVideoDevice.size()) {
    form.videoDeviceSelected = *device;
  }

  form.cmdFormatEnabled = (state.DriverCapFlags & KORRIN32_CAPS_DLG_VIDEOFORMAT) != 0;
  form.cmdSourceEnabled = (state.DriverCapFlags & KORRIN32_CAPS_DLG_VIDEOSOURCE) != 0;
  form.cmdDisplayEnabled = (state.DriverCapFlags & KORRIN32_CAPS_DLG_VIDEODISPLAY) != 0;

  LoadEntries(ctx, form);

  if (!state.DialUpSupported) {
    form.networkBoxesEnabled = false;
    form.chkLANStatus = true;
  }
  form.logonEnabled = form.chkRASStatus && form.networkBoxesEnabled;

  for (size_t i = 0; i < form.chkCamera.size(); ++i) {
    form.chkCamera[i] = settings.Camera[i] == 1;
  }
  state.CurrentCamera = NextActiveCamera(ctx);

  form.cmdOKEnabled = false;
  form.cmdApplyEnabled = false;
  KeepBaseline(ctx, form);
  form.baseline.captureWasOn = captureWasOn;
}

void CloseOptionsForm(StationContext& ctx, const OptionsForm& form) {
  ctx.view.setVideoButtonEnabled(true);
  ShowVideoFace(ctx, VideoFace::VideoOn);
  if (ctx.settings.AutoStart || form.baseline.captureWasOn) {
    ToggleCapture(ctx);
  }
}

void KeepBaseline(const StationContext& ctx, OptionsForm& form) {
  form.baseline.settings = ctx.settings;
  form.baseline.videoDevice = ctx.state.VideoDevice;
  form.baseline.dialUpEntryName = ctx.state.DialUpEntryName;
}

void CancelOptions(StationContext& ctx, const OptionsForm& form) {
  ctx.settings = form.baseline.settings;
  ctx.state.VideoDevice = form.baseline.videoDevice;
  ctx.state.DialUpEntryName = form.baseline.dialUpEntryName;
  // The LAN is always up; a dial-up link a control hung up is dialled again by the cycle.
  if (!ctx.settings.RASStatus) {
    ctx.state.LinkUp = true;
  }
}

void EnableSave(OptionsForm& form) {
  form.cmdOKEnabled = true;
  form.cmdApplyEnabled = true;
}

void LoadEntries(StationContext& ctx, OptionsForm& form) {
  form.cboDialUpDevice.clear();
  form.dialUpSelected = -1;
  if (!ctx.state.DialUpSupported) {
    return;
  }
  const int32_t count = ctx.RAS.entryCount();
  if (count < 1) {
    if (!form.chkLANStatus) {
      ctx.messages.show(QStringLiteral("No Dial-Up Entries available!"));
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    form.cboDialUpDevice << TrimBlanks(ctx.RAS.entryName(i));
  }
  if (const std::optional<int16_t> entry = TextToInt16(ctx.settings.RASDialUpNumber);
      entry && *entry >= 0 && *entry < count) {
    form.dialUpSelected = *entry;
    ctx.state.DialUpEntryName = form.cboDialUpDevice[*entry];
  }
}

void CapRateMoved(OptionsForm& form, int position) {
  form.sldCapRate = position;
  form.pnlCapRate = QString::number(position);
  EnableSave(form);
}

void CapQualityMoved(OptionsForm& form, int position) {
  form.sldCapQuality = position;
  form.pnlCapQuality = QString::number(position);
  EnableSave(form);
}

void CycleMoved(StationContext& ctx, OptionsForm& form, int position) {
  form.sldCycle = position;
  form.pnlCycle = QString::number(position);
  ctx.settings.Cycle = position;
  EnableSave(form);
}

void ScaleClicked(StationContext& ctx, OptionsForm& form, bool minutes) {
  form.optScaleMinutes = minutes;
  ctx.settings.Scale = minutes ? 60 : 1;
  EnableSave(form);
}

void LoadModeClicked(StationContext& ctx, OptionsForm& form, bool inTray) {
  form.optLoadInTray = inTray;
  ctx.settings.LoadInTray = inTray;
  EnableSave(form);
}

void FtpStatusClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.chkFTPStatus = checked;
  form.ftpBoxesEnabled = checked;
  ctx.settings.FTPStatus = checked;
  EnableSave(form);
}

void WebServerClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.chkWebServer = checked;
  ctx.settings.WebServer = checked;
  EnableSave(form);
}

void AveswtClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.chkAVESWT = checked;
  ctx.settings.AVESWT = checked;
  EnableSave(form);
}

void LanStatusClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.chkLANStatus = checked;
  form.logonEnabled = !checked;
  ctx.settings.RASStatus = !checked;
  form.chkRASStatus = !checked;
  ctx.state.LinkUp = checked;
  HangUpDialUp(ctx);
  EnableSave(form);
}

void RasStatusClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.chkRASStatus = checked;
  form.logonEnabled = checked;
  if (ctx.state.DialUpSupported) {
    ctx.settings.RASStatus = checked;
  }
  form.chkLANStatus = !checked;
  ctx.state.LinkUp = false;
  HangUpDialUp(ctx);
  EnableSave(form);
}

void DialUpDeviceChosen(StationContext& ctx, OptionsForm& form, int position) {
  form.dialUpSelected = position;
  ctx.settings.RASDialUpNumber = QString::number(position);
  if (ctx.state.DialUpSupported && position >= 0 && position < form.cboDialUpDevice.size()) {
    ctx.state.DialUpEntryName = TrimBlanks(form.cboDialUpDevice[position]);
  }
  EnableSave(form);
}

void VideoDeviceChosen(StationContext& ctx, OptionsForm& form, int position) {
  form.videoDeviceSelected = position;
  ctx.settings.VideoDeviceNumber = QString::number(position);
  ctx.state.VideoDevice = position;
  EnableSave(form);
}

void DirectoryChanged(StationContext& ctx, OptionsForm& form, const QString& text) {
  form.txtDirectory = text;
  ctx.settings.Directory = text;
  EnableSave(form);
}

void CommPortMoved(StationContext& ctx, OptionsForm& form, int position) {
  form.VScrollCommPort = position;
  form.txtCommPort = QString::number(kCommPortSpinner.maximum + 1 - position);
  ctx.settings.CommPort = form.txtCommPort;
  EnableSave(form);
}

void DirectoryBrowsed(StationContext& ctx, OptionsForm& form,
                      const std::optional<QString>& directory) {
  if (!directory) {
    return;
  }
  QString text = *directory;
  if (!text.endsWith(QLatin1Char('/'))) {
    text += QLatin1Char('/');
  }
  DirectoryChanged(ctx, form, text);
}

void OutFileBrowsed(OptionsForm& form, const std::optional<QString>& file) {
  if (!file) {
    return;
  }
  form.txtOutFile = *file;
  EnableSave(form);
}

void DriverDialogClicked(StationContext& ctx, OptionsForm& form, DriverDialog dialog) {
  const int32_t window = ctx.state.CaptureWindowHandle;
  switch (dialog) {
  case DriverDialog::Source:
    MIPTVDlgVideoSource(window);
    break;
  case DriverDialog::Format:
    MIPTVDlgVideoFormat(window);
    break;
  case DriverDialog::Display:
    MIPTVDlgVideoDisplay(window);
    break;
  }
  EnableSave(form);
}

} // namespace vantelo
