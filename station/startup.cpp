#include "station/startup.h"

#include "interfaces/dialup_control.h"
#include "interfaces/message_box.h"
#include "interfaces/sound_control.h"
#include "korrin32.h"
#include "settings/settings.h"
#include "station/capture_cycle.h"
#include "station/dialup_link.h"
#include "station/station_context.h"
#include "station/station_settings.h"
#include "station/station_runtime.h"
#include "station/station_view.h"
#include "station/video_device.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace vantelo {

namespace {

constexpr int32_t kMaxVideoDrivers = 10;
constexpr int32_t kDriverTextBytes = 80;
constexpr int32_t kPreviewSize[] = {160, 120};
constexpr int32_t kCaptureWindowId = 10;
constexpr int32_t kStartPreviewRate = 5;

QString TextUpToNul(const char* text, int32_t size) {
  const auto* end = std::find(text, text + size, '\0');
  return QString::fromLocal8Bit(text, static_cast<qsizetype>(end - text));
}

/// The longest prefix of a UTF-8 text that fits `limit` bytes and does not split a character.
qsizetype Utf8PrefixLength(const QByteArray& bytes, qsizetype limit) {
  if (bytes.size() <= limit) {
    return bytes.size();
  }
  qsizetype cut = limit;
  // Continuation bytes are 10xxxxxx: step back to the first byte of the character at the cut.
  while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return cut;
}

void DeviceFailure(StationContext& ctx, const char* reason) {
  ctx.messages.show(
      QStringLiteral("Video device #%1%2").arg(ctx.state.VideoDevice).arg(QLatin1String(reason)));
}

/// Connects, names and sets up the configured device; a failure is reported and start-up goes
/// on without video.
bool OpenConfiguredDevice(StationContext& ctx, const StartupCalls& calls) {
  switch (OpenVideoDevice(ctx, kStartPreviewRate, true, calls.DriverGetName)) {
  case DeviceOpening::NotConnected:
    DeviceFailure(ctx, " could not be initialized!");
    return false;
  case DeviceOpening::Unnamed:
    DeviceFailure(ctx, " did not return a valid Device Name");
    return false;
  case DeviceOpening::Ready:
    break;
  }
  ctx.view.setVideoButtonEnabled(true);
  ShowVideoFace(ctx, VideoFace::VideoOn);
  return true;
}

} // namespace

StartupCalls StartupCalls::library() {
  return {MIPTVInitImageBuf, MIPTVDriverGetName};
}

void PathToBuffer(const QString& text, std::vector<uint8_t>& buffer, int32_t& lastResult) {
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  const QByteArray bytes = QFile::encodeName(text.trimmed());
  // One byte stays free for the NUL the encoder needs to find the end of the path.
  const qsizetype limit = static_cast<qsizetype>(buffer.size()) - 1;
  const qsizetype length = limit > 0 ? Utf8PrefixLength(bytes, limit) : 0;
  std::memcpy(buffer.data(), bytes.constData(), static_cast<size_t>(length));
  lastResult = static_cast<int32_t>(length);
}

void EnumerateVideoDrivers(StationContext& ctx) {
  StationState& state = ctx.state;
  state.VideoDrivers.clear();
  for (int32_t i = 0; i < kMaxVideoDrivers; ++i) {
    char name[kDriverTextBytes] = {};
    char version[kDriverTextBytes] = {};
    if (MIPTGetVideoDriverDesc(i, name, version) == 0) {
      break;
    }
    state.VideoDrivers.push_back(
        {i, TextUpToNul(name, kDriverTextBytes), TextUpToNul(version, kDriverTextBytes)});
  }
  state.VideoDriverCount = static_cast<int32_t>(state.VideoDrivers.size());
}

void InitShutterSound(StationContext& ctx) {
  ctx.MMControl1.configure();
  ctx.MMControl1.setFileName(ShutterSoundPath(ctx));
  ctx.state.SoundOpen = false;
}

bool StartStation(StationContext& ctx, const SettingsStore& store, const StartupCalls& calls) {
  StationState& state = ctx.state;
  Settings& settings = ctx.settings;

  state.WindowsVersion = GetWindowsVersion(MIPTGetVersion(), nullptr, nullptr);
  state.GrabBusy = false;
  state.CurrentCamera = 1;
  ctx.view.centerMainWindow();

  state.DebugMode = false;
  state.LastFrameNumber = -1;
  settings.CommPort = QStringLiteral("1");
  LoadStationSettings(ctx, store);

  ctx.view.showSplashModal();
  InitShutterSound(ctx);

  state.CameraKind = kCameraKindOrdinary;
  state.InstanceHandle = static_cast<int32_t>(QCoreApplication::applicationPid());
  state.LastResult = StartServer();
  if (calls.InitImageBuf(kPictureBufferBytes) != 0) {
    ctx.messages.show(QStringLiteral("Unable to allocate image memory buffer!"));
    return false;
  }

  const int32_t imageBoxDc = MIPTGetDC(ctx.runtime.previewWindow());
  state.DrawDibHandle = MIPTVDrawDibOpen();
  state.LastResult = MIPTVDrawDibBegin(state.DrawDibHandle, imageBoxDc, kPreviewSize[0],
                                       kPreviewSize[1], kPreviewSize[0], kPreviewSize[1], 24);
  state.LastResult = MIPTVDrawDibRealize(state.DrawDibHandle, imageBoxDc);
  state.CaptureWindowHandle = MIPTVCreateCaptureWindow(0, 0, kPreviewSize[0], kPreviewSize[1],
                                                       ctx.runtime.previewWindow(), kCaptureWindowId);

  EnumerateVideoDrivers(ctx);

  state.VideoReady = false;
  state.VideoDevice = NumberAtStart(settings.VideoDeviceNumber);
  state.DialUpEntryIndex = NumberAtStart(settings.RASDialUpNumber);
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
  if (state.WindowsVersion == 1 && ctx.RAS.connected()) {
    HangUpDialUp(ctx);
  }
  ctx.MMControl1.command(QStringLiteral("Close"));
  state.LastResult = MIPTVPreviewRate(state.CaptureWindowHandle, 0);
  ctx.runtime.processEvents();
  state.LastResult = MIPTVDriverDisconnect(state.CaptureWindowHandle);
  ctx.runtime.processEvents();
  state.LastResult = StopServer();
  ctx.runtime.processEvents();
  const bool saved = SaveStationSettings(ctx, store);
  ctx.view.unloadTray();
  return saved;
}

} // namespace vantelo
