/*
 * Implements the options dialog as functions over an OptionsForm and the station, without touching
 * a window's controls. OpenOptionsForm stops the cycle, fills the form and records a baseline; the
 * handlers then update the form, and many also write the live settings at once. CancelOptions
 * relies on the baseline to undo those writes, so KeepBaseline must run at opening and after each
 * Apply. CloseOptionsForm comes last, since it decides from the settled settings whether the cycle
 * starts again.
 */
#include "station/options_dialog.h"

#include "interfaces/dialup_control.h"
#include "interfaces/message_box.h"
#include "korrin32.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "settings/value_conversion.h"
#include "station/camera_mode.h"
#include "station/capture_cycle.h"
#include "station/dialup_link.h"
#include "station/motion_options.h"
#include "station/picture_options.h"
#include "station/s3_options.h"
#include "station/station_context.h"
#include "station/station_messages.h"
#include "station/station_runtime.h"
#include "station/station_view.h"
#include "station/switch_box.h"
#include "station/video_device.h"
#include "station/web_options.h"

#include <algorithm>

namespace vantelo {

namespace {

// The range's minimum must not exceed its maximum, or std::clamp is undefined.
int Clamped(int value, SliderRange range) {
  return std::clamp(value, range.minimum, range.maximum);
}

} // namespace

void OpenOptionsForm(StationContext& ctx, const SettingsStore& store, OptionsForm& form) {
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  // Starts from a fresh form so that no selection, text or baseline of an earlier opening remains.
  form = OptionsForm{};

  // Noted before the toggle, which changes the answer. ToggleCapture switches either way, so it is
  // called only while the cycle runs.
  const bool captureWasOn = !ctx.state.cycle.paused();
  if (captureWasOn) {
    ToggleCapture(ctx);
  }
  ctx.view.setVideoButtonEnabled(false);
  ctx.runtime.setTimerEnabled(false);

  // The port as stored, not as running: a server that could not take its port shows the user
  // what is configured.
  form.webServerPort =
      store.read(QStringLiteral("Settings"), QStringLiteral("WebServerPort"), QStringLiteral("80"));
  form.imageFile = TrimBlanks(settings.ImageFilePath);

  // Stored values beyond a slider's range (an edited store) show the slider at its end and the
  // panel at the stored value, so an untouched slider gives the stored value back to Apply.
  form.captureRate = Clamped(settings.CaptureRate, kCapRateRange);
  form.captureRateText = QString::number(settings.CaptureRate);
  form.quality = Clamped(settings.CaptureQuality, kCapQualityRange);
  form.qualityText = QString::number(settings.CaptureQuality);

  form.loadInTray = settings.LoadInTray;
  form.autoStart = settings.AutoStart;
  form.soundOn = settings.SoundSetting != 0;

  form.ftpEnabled = settings.FTPStatus;
  form.ftpBoxesEnabled = settings.FTPStatus;
  form.ftpUser = settings.FTPUserID;
  form.ftpPassword = settings.FTPPassword;
  form.ftpHost = settings.FTPRemoteHost;
  form.ftpRemoteFile = settings.FTPRemoteFile;
  form.ftpProtocol = settings.FTPProtocol;
  form.ftpAtomicUpload = settings.FTPAtomicUpload;
  form.logonName = settings.RASUserID;
  form.logonPassword = settings.RASPassword;
  form.logonDomain = settings.RASDomainName;
  form.dialUpEnabled = settings.RASStatus;
  form.lanEnabled = settings.LANStatus;
  form.switchBoxEnabled = settings.AVESWT;
  form.cameraDirectory = settings.Directory;
  FillPictureOptions(settings, form);
  FillS3Options(settings, form);
  FillWebOptions(settings, form);
  FillMotionOptions(settings, form);

  form.cycle = Clamped(settings.Cycle, kCycleRange);
  form.commPort = settings.CommPort;
  // Takes the limited slider value, unlike the rate and quality texts above; the setting itself
  // changes only when the slider is moved.
  form.cycleText = QString::number(form.cycle);
  form.commPortSpinner = kCommPortSpinner.maximum;

  form.webServerEnabled = settings.WebServer;
  // Only a scale of 1 shows as seconds; any other stored value shows as minutes.
  form.rateInMinutes = settings.Scale != 1;

  for (const VideoDriverEntry& driver : state.VideoDrivers) {
    form.videoDevices << TrimBlanks(driver.Name) + QStringLiteral(" (") +
                             TrimBlanks(driver.Version) + QLatin1Char(')');
  }
  // The stored text must be a number that indexes the list just built. With two devices "1"
  // selects the second, while "2", "-1" or "abc" leave the form's initial selection.
  if (const std::optional<int32_t> device = TextToInt32(settings.VideoDeviceNumber);
      device && *device >= 0 && *device < form.videoDevices.size()) {
    form.videoDeviceSelected = *device;
  }

  form.formatEnabled = (state.DriverCapFlags & KORRIN32_CAPS_DLG_VIDEOFORMAT) != 0;
  form.sourceEnabled = (state.DriverCapFlags & KORRIN32_CAPS_DLG_VIDEOSOURCE) != 0;
  form.displayEnabled = (state.DriverCapFlags & KORRIN32_CAPS_DLG_VIDEODISPLAY) != 0;

  // Needs lanEnabled filled in already, because that decides whether an empty dial-up list is
  // reported.
  LoadEntries(ctx, form);

  // Without dial-up support the form shows the LAN as on and locks both boxes; the stored settings
  // stay untouched. The locked boxes also keep the logon fields disabled below.
  if (!state.dialUpLink.supported()) {
    form.networkBoxesEnabled = false;
    form.lanEnabled = true;
  }
  form.logonEnabled = form.dialUpEnabled && form.networkBoxesEnabled;

  for (size_t i = 0; i < form.cameras.size(); ++i) {
    // Exactly 1 means active. The loop runs over the form's cameras, so the settings must hold at
    // least as many.
    form.cameras[i] = settings.Camera[i] == 1;
  }
  // This moves the station's own current camera, and CancelOptions does not move it back.
  state.switchBox.setCurrentCamera(NextActiveCamera(ctx));

  form.okEnabled = false;
  form.applyEnabled = false;
  // Comes after LoadEntries, which may set the link's entry name, so that Cancel returns to the
  // name chosen there.
  KeepBaseline(ctx, form);
  // KeepBaseline leaves this flag alone, so an Apply while the dialog is open does not lose it.
  form.baseline.captureWasOn = captureWasOn;
}

void CloseOptionsForm(StationContext& ctx, const OptionsForm& form) {
  ctx.view.setVideoButtonEnabled(true);
  ShowVideoFace(ctx);
  // The tray can resume the cycle while the dialog is open; a running cycle is not started again.
  if ((ctx.settings.AutoStart || form.baseline.captureWasOn) && ctx.state.cycle.paused()) {
    ToggleCapture(ctx);
  }
}

// Besides the settings, the baseline needs the two values the handlers change in the station
// state: the video device and the dial-up entry name.
void KeepBaseline(const StationContext& ctx, OptionsForm& form) {
  form.baseline.settings = ctx.settings;
  form.baseline.videoDevice = ctx.state.VideoDevice;
  form.baseline.dialUpEntryName = ctx.state.dialUpLink.entryName();
}

void CancelOptions(StationContext& ctx, const OptionsForm& form) {
  // Replaces the whole structure, so a handler that writes another setting is undone without a
  // change here.
  ctx.settings = form.baseline.settings;
  ctx.state.VideoDevice = form.baseline.videoDevice;
  ctx.state.dialUpLink.setEntryName(form.baseline.dialUpEntryName);
  // The LAN is always up; a dial-up link a control hung up is dialled again by the cycle.
  if (!ctx.settings.RASStatus) {
    ctx.state.dialUpLink.setLinkUp(true);
  }
}

void EnableSave(OptionsForm& form) {
  form.okEnabled = true;
  form.applyEnabled = true;
}

void LoadEntries(StationContext& ctx, OptionsForm& form) {
  form.dialUpEntries.clear();
  // -1 stands for no selection and remains if the stored number fits no entry.
  form.dialUpSelected = -1;
  if (!ctx.state.dialUpLink.supported()) {
    return;
  }
  const int32_t count = ctx.dialUp.entryCount();
  if (count < 1) {
    // An empty list matters only to a station that is not on the LAN.
    if (!form.lanEnabled) {
      ctx.messages.show(StationMessages::tr("No Dial-Up Entries available!"));
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    form.dialUpEntries << TrimBlanks(ctx.dialUp.entryName(i));
  }
  // The stored text is a position in the dialler's list, counted from 0: with three entries "2"
  // selects the last and "3" selects none.
  if (const std::optional<int16_t> entry = TextToInt16(ctx.settings.RASDialUpNumber);
      entry && *entry >= 0 && *entry < count) {
    form.dialUpSelected = *entry;
    ctx.state.dialUpLink.setEntryName(form.dialUpEntries[*entry]);
  }
}

// Changes only the form; the setting waits for Apply, so Cancel has nothing to undo for this
// control.
void CapRateMoved(OptionsForm& form, int position) {
  form.captureRate = position;
  form.captureRateText = QString::number(position);
  EnableSave(form);
}

void CapQualityMoved(OptionsForm& form, int position) {
  form.quality = position;
  form.qualityText = QString::number(position);
  EnableSave(form);
}

void CycleMoved(StationContext& ctx, OptionsForm& form, int position) {
  form.cycle = position;
  form.cycleText = QString::number(position);
  // Written at once, in contrast to rate and quality, so Cancel depends on the baseline here.
  ctx.settings.Cycle = position;
  EnableSave(form);
}

void ScaleClicked(StationContext& ctx, OptionsForm& form, bool minutes) {
  form.rateInMinutes = minutes;
  // The scale is the number of seconds in the chosen unit.
  ctx.settings.Scale = minutes ? 60 : 1;
  EnableSave(form);
}

void LoadModeClicked(StationContext& ctx, OptionsForm& form, bool inTray) {
  form.loadInTray = inTray;
  ctx.settings.LoadInTray = inTray;
  EnableSave(form);
}

void FtpStatusClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.ftpEnabled = checked;
  // The FTP boxes follow the check box, so they can be filled in only while FTP is on.
  form.ftpBoxesEnabled = checked;
  ctx.settings.FTPStatus = checked;
  EnableSave(form);
}

void WebServerClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.webServerEnabled = checked;
  ctx.settings.WebServer = checked;
  EnableSave(form);
}

void AveswtClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.switchBoxEnabled = checked;
  ctx.settings.AVESWT = checked;
  EnableSave(form);
}

// Turning the LAN on turns dial-up and its logon fields off, and the reverse. What is stored is
// RASStatus, the opposite of the box; LANStatus is not written here.
void LanStatusClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.lanEnabled = checked;
  form.logonEnabled = !checked;
  ctx.settings.RASStatus = !checked;
  form.dialUpEnabled = !checked;
  // The LAN needs no dialling, so checking the box marks the link up at once; unchecking marks it
  // down.
  ctx.state.dialUpLink.setLinkUp(checked);
  HangUpDialUp(ctx);
  EnableSave(form);
}

void RasStatusClicked(StationContext& ctx, OptionsForm& form, bool checked) {
  form.dialUpEnabled = checked;
  form.logonEnabled = checked;
  // On a system without dial-up the form still changes, but RASStatus keeps its value.
  if (ctx.state.dialUpLink.supported()) {
    ctx.settings.RASStatus = checked;
  }
  form.lanEnabled = !checked;
  ctx.state.dialUpLink.setLinkUp(false);
  HangUpDialUp(ctx);
  EnableSave(form);
}

void DialUpDeviceChosen(StationContext& ctx, OptionsForm& form, int position) {
  form.dialUpSelected = position;
  // Stored as the list position, which LoadEntries reads back; reordering the dialler's entries
  // therefore changes which one is meant.
  ctx.settings.RASDialUpNumber = QString::number(position);
  // The position is checked before it indexes the list; one outside it is stored but leaves the
  // link's entry name as it was.
  if (ctx.state.dialUpLink.supported() && position >= 0 && position < form.dialUpEntries.size()) {
    ctx.state.dialUpLink.setEntryName(TrimBlanks(form.dialUpEntries[position]));
  }
  EnableSave(form);
}

void VideoDeviceChosen(StationContext& ctx, OptionsForm& form, int position) {
  form.videoDeviceSelected = position;
  ctx.settings.VideoDeviceNumber = QString::number(position);
  // The station state gets the number as well, and KeepBaseline saves both so that Cancel restores
  // them together.
  ctx.state.VideoDevice = position;
  EnableSave(form);
}

// Keeps typed text exactly as it is; a closing separator is added only on the way through
// DirectoryBrowsed.
void DirectoryChanged(StationContext& ctx, OptionsForm& form, const QString& text) {
  form.cameraDirectory = text;
  ctx.settings.Directory = text;
  EnableSave(form);
}

void CommPortMoved(StationContext& ctx, OptionsForm& form, int position) {
  form.commPortSpinner = position;
  // The spinner counts down while the port counts up: with a maximum of 16, position 16 gives port
  // 1 and position 15 gives port 2.
  form.commPort = QString::number(kCommPortSpinner.maximum + 1 - position);
  ctx.settings.CommPort = form.commPort;
  EnableSave(form);
}

void DirectoryBrowsed(StationContext& ctx, OptionsForm& form,
                      const std::optional<QString>& directory) {
  if (!directory) {
    return;
  }
  QString text = *directory;
  // "/srv/cam" becomes "/srv/cam/", while "/" stays a single separator.
  if (!text.endsWith(QLatin1Char('/'))) {
    text += QLatin1Char('/');
  }
  // Goes through the handler for typed text, so form, setting and buttons change in the same way.
  DirectoryChanged(ctx, form, text);
}

void OutFileBrowsed(OptionsForm& form, const std::optional<QString>& file) {
  if (!file) {
    return;
  }
  // Only the form takes the file name here; the setting is not written.
  form.imageFile = *file;
  EnableSave(form);
}

void DriverDialogClicked(StationContext& ctx, OptionsForm& form, DriverDialog dialog) {
  const int32_t window = ctx.state.CaptureWindowHandle;
  Settings& settings = ctx.settings;
  FormatDialogExchange& exchange = TheFormatDialogExchange();
  // The library calls below take only a window, so the camera mode travels through this shared
  // object. It is loaded with the current mode and `chosen` is cleared before each dialog, or a
  // choice from an earlier one would be taken again.
  exchange = {{settings.CameraSize, settings.CameraFormat, settings.CameraFrameRate}, false};
  int32_t shown = 0;
  switch (dialog) {
  case DriverDialog::Source:
    shown = MIPTVDlgVideoSource(window);
    break;
  case DriverDialog::Format:
    shown = MIPTVDlgVideoFormat(window);
    break;
  case DriverDialog::Display:
    shown = MIPTVDlgVideoDisplay(window);
    break;
  }
  if (shown == 0) {
    AddDebugLine(ctx, QStringLiteral("The capture driver showed no dialog"));
  }
  // Kept like every other choice until Apply, which writes it and reopens the camera in it;
  // Cancel puts the settings back.
  if (exchange.chosen) {
    // Size, format and frame rate belong to one mode and are replaced together, never singly.
    settings.CameraSize = exchange.values.size;
    settings.CameraFormat = exchange.values.format;
    settings.CameraFrameRate = exchange.values.frameRate;
  }
  // Save is offered either way: a dialog that was shown may have changed the driver's settings
  // before it reported failure.
  EnableSave(form);
}

} // namespace vantelo
