/*
 * Brings the station up and down in a fixed order. Start-up loads the settings, starts the engine,
 * reserves image memory, creates the capture window and only then opens the device; shutdown
 * silences the device through that window's handle before it stops the engine and saves. Only
 * missing image memory makes start-up fail: without a working device the station still runs, just
 * without video.
 */
#include "station/startup.h"

#include "interfaces/dialup_control.h"
#include "interfaces/message_box.h"
#include "interfaces/sound_control.h"
#include "korrin32.h"
#include "settings/settings.h"
#include "station/capture_cycle.h"
#include "station/dialup_link.h"
#include "station/station_context.h"
#include "station/station_messages.h"
#include "station/station_runtime.h"
#include "station/station_settings.h"
#include "station/station_view.h"
#include "station/video_device.h"

#include <QCoreApplication>

#include <algorithm>

namespace vantelo {

namespace {

constexpr int32_t kMaxVideoDrivers = 10;
// Serves both as the size of the driver text buffers and as the limit when they are scanned for
// their end.
constexpr int32_t kDriverTextBytes = 80;
constexpr int32_t kPreviewSize[] = {160, 120};
constexpr int32_t kCaptureWindowId = 10;
constexpr int32_t kStartPreviewRate = 5;

// Without a NUL the whole buffer is taken, so the scan never runs past size.
QString TextUpToNul(const char* text, int32_t size) {
  const auto* end = std::find(text, text + size, '\0');
  return QString::fromLocal8Bit(text, static_cast<qsizetype>(end - text));
}

// Fills the text's %1 from VideoDevice, which therefore must be set before the device is opened.
void DeviceFailure(StationContext& ctx, const QString& text) {
  ctx.messages.show(text.arg(ctx.state.VideoDevice));
}

/// Connects, names and sets up the configured device; a failure is reported and start-up goes
/// on without video.
bool OpenConfiguredDevice(StationContext& ctx, const StartupCalls& calls) {
  // Both connection failures share one message, while a missing name has its own; the video button
  // is enabled only for Ready.
  switch (OpenVideoDevice(ctx, kStartPreviewRate, true, calls.DriverGetName)) {
  case DeviceOpening::NotConnected:
  case DeviceOpening::NotInitialised:
    DeviceFailure(ctx, StationMessages::tr("Video device #%1 could not be initialized!"));
    return false;
  case DeviceOpening::Unnamed:
    DeviceFailure(ctx, StationMessages::tr("Video device #%1 did not return a valid Device Name"));
    return false;
  case DeviceOpening::Ready:
    break;
  }
  ctx.view.setVideoButtonEnabled(true);
  ShowVideoFace(ctx);
  return true;
}

} // namespace

StartupCalls StartupCalls::library() {
  return {MIPTVInitImageBuf, MIPTVDriverGetName};
}

void EnumerateVideoDrivers(StationContext& ctx) {
  StationState& state = ctx.state;
  state.VideoDrivers.clear();
  // The first index without a driver ends the search: if 0 and 1 answer and 2 does not, two
  // drivers are listed and 3 to 9 are not asked.
  for (int32_t i = 0; i < kMaxVideoDrivers; ++i) {
    char name[kDriverTextBytes] = {};
    char version[kDriverTextBytes] = {};
    if (MIPTGetVideoDriverDesc(i, name, version) == 0) {
      break;
    }
    state.VideoDrivers.push_back(
        {i, TextUpToNul(name, kDriverTextBytes), TextUpToNul(version, kDriverTextBytes)});
  }
}

void InitShutterSound(StationContext& ctx) {
  ctx.shutterSound.configure();
  ctx.shutterSound.setFileName(ShutterSoundPath(ctx));
  ctx.state.SoundOpen = false;
}

bool StartStation(StationContext& ctx, const SettingsStore& store, const StartupCalls& calls) {
  StationState& state = ctx.state;
  Settings& settings = ctx.settings;

  state.dialUpLink.setSupported(DialUpSupportedOn(MIPTGetVersion()));
  state.GrabBusy = false;
  state.switchBox.setCurrentCamera(1);
  ctx.view.centerMainWindow();

  state.shown.debugMode = false;
  state.LastFrameNumber = -1;
  settings.CommPort = QStringLiteral("1");
  LoadStationSettings(ctx, store);

  ctx.view.showSplashModal();
  InitShutterSound(ctx);

  state.CameraKind = kCameraKindOrdinary;
  state.InstanceHandle = static_cast<int32_t>(QCoreApplication::applicationPid());
  // The engine has no failure of its own to report; the image memory's is the one that counts.
  StartServer();
  // Zero means success here, the opposite of MIPTGetVideoDriverDesc, where zero means there is no
  // such driver.
  if (calls.InitImageBuf(kPictureBufferBytes) != 0) {
    ctx.messages.show(StationMessages::tr("Unable to allocate image memory buffer!"));
    return false;
  }

  state.CaptureWindowHandle = MIPTVCreateCaptureWindow(
      0, 0, kPreviewSize[0], kPreviewSize[1], ctx.runtime.previewWindow(), kCaptureWindowId);

  EnumerateVideoDrivers(ctx);

  state.VideoReady = false;
  state.VideoDevice = NumberAtStart(settings.VideoDeviceNumber);
  // A failed device skips the automatic capture but not the web server below, and the result is
  // still true.
  if (OpenConfiguredDevice(ctx, calls) && settings.AutoStart) {
    ToggleCapture(ctx);
  }
  if (settings.WebServer) {
    ctx.runtime.loadWebServer();
  }
  return true;
}

bool ShutdownStation(StationContext& ctx, SettingsStore& store) {
  StationState& state = ctx.state;
  // Support is tested first, so the connection is not queried where dial-up is unsupported.
  if (state.dialUpLink.supported() && ctx.dialUp.connected()) {
    HangUpDialUp(ctx);
  }
  ctx.shutterSound.command(QStringLiteral("Close"));
  // Every failure on the way down is ignored: the settings are saved all the same. A device that
  // never connected refuses both calls, so only a ready one's refusal is worth a debug line.
  const bool stopped = MIPTVPreviewRate(state.CaptureWindowHandle, 0) != 0;
  ctx.runtime.processEvents();
  // Both results are stored before they are tested, so the disconnect is tried even when stopping
  // the preview failed.
  const bool disconnected = MIPTVDriverDisconnect(state.CaptureWindowHandle) != 0;
  if (state.VideoReady && !(stopped && disconnected)) {
    AddDebugLine(ctx,
                 QStringLiteral("Capture device %1 did not stop cleanly").arg(state.VideoDevice));
  }
  ctx.runtime.processEvents();
  StopServer();
  ctx.runtime.processEvents();
  // The result is kept until the tray is gone, so a refused save does not leave the icon behind.
  const bool saved = SaveStationSettings(ctx, store);
  ctx.view.unloadTray();
  return saved;
}

} // namespace vantelo
