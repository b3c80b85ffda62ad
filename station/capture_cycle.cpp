#include "station/capture_cycle.h"

#include "interfaces/sound_control.h"
#include "korrin32.h"
#include "settings/settings.h"
#include "station/clock_alignment.h"
#include "station/data_files.h"
#include "station/grab_and_save.h"
#include "station/motion_rules.h"
#include "station/picture_keeping.h"
#include "station/station_context.h"
#include "station/station_runtime.h"
#include "station/station_view.h"

#include <algorithm>
#include <optional>

namespace vantelo {

namespace {

bool IsQuickCamKind(int32_t kind) {
  return kind == kCameraKindQuickCam || kind == kCameraKindColorQuickCam;
}

/// The tick of the cycle: a second, or the QuickCam kinds' preview rate.
int CycleTickMs(const StationState& state) {
  const bool fastTicks = IsQuickCamKind(state.CameraKind) && state.PreviewRate > 0;
  return fastTicks ? kOrdinaryTickMs / state.PreviewRate : kOrdinaryTickMs;
}

void TurnOn(StationContext& ctx) {
  StationState& state = ctx.state;
  state.cycle.turnOn();
  if (MIPTVPreviewRate(state.CaptureWindowHandle, state.PreviewRate) == 0) {
    AddDebugLine(ctx, QStringLiteral("Preview rate %1 refused").arg(state.PreviewRate));
  }
  ShowVideoFace(ctx);
  ctx.runtime.setTimerEnabled(true);
  ctx.view.setSnapshotButtonEnabled(true);
  ctx.runtime.setTimerInterval(CycleTickMs(state));
  SetStatus(ctx, ShownText::of(" Initializing..."));
}

void TurnOff(StationContext& ctx) {
  StationState& state = ctx.state;
  state.cycle.turnOff();
  SetStatus(ctx, ShownText::of(" Capture disabled"));
  ShowVideoFace(ctx);
  // Only a window without a driver refuses, and it has no preview to stop.
  [[maybe_unused]] const int32_t stopped = MIPTVPreviewRate(state.CaptureWindowHandle, 0);
  ctx.runtime.setTimerEnabled(false);
  // The snapshot button stays: with the cycle off it takes a picture at once.
}

/// The tick's capture: restarts the countdown, plays the shutter sound and grabs the picture.
void Capture(StationContext& ctx) {
  StationState& state = ctx.state;
  // The capture tick is the first of the interval: the next capture is the interval's ticks
  // later, not one more.
  state.cycle.setCountdown(static_cast<int16_t>(
      std::max(0, CaptureTicks(ctx.settings.CaptureRate, ctx.settings.Scale) - 1)));
  const QDateTime now = ctx.now();
  const std::optional<PictureKind> kind =
      IntervalPicture(ReadMotionRules(ctx.settings), state.cycle.lastHeartbeat(), now);
  if (!kind) {
    return; // pictures only on motion, and no heartbeat due
  }
  if (*kind == PictureKind::Heartbeat) {
    state.cycle.heartbeatWritten(now);
  }
  if (state.SoundOpen) {
    ctx.shutterSound.command(QStringLiteral("Close"));
    ctx.shutterSound.setFileName(ShutterSoundPath(ctx));
    state.SoundOpen = false;
  }
  if (ctx.settings.SoundSetting != 0) {
    ctx.shutterSound.command(QStringLiteral("Open"));
    state.SoundOpen = true;
    ctx.shutterSound.command(QStringLiteral("Play"));
  }
  GrabAndSave(ctx, true, *kind);
  ctx.view.setSnapshotButtonFace(SnapshotFace::SnapshotUp);
  KeepArchiveWithinLimits(ctx);
  MakeDailyFilm(ctx);
}

/// With AlignToClock and an interval that divides an hour or a day: the whole seconds left until
/// the capture due on the clock, 0 when it is due (or overdue, after a late tick), and then the
/// next one is set. The first tick after turning on, or after a change of interval, sets the due
/// moment without capturing. Nothing otherwise: the countdown counts ticks.
std::optional<int32_t> SecondsToCaptureOnTheClock(StationContext& ctx) {
  StationState& state = ctx.state;
  const int32_t interval = int32_t{ctx.settings.CaptureRate} * int32_t{ctx.settings.Scale};
  if (!ctx.settings.AlignToClock || !DividesHourOrDay(interval)) {
    return std::nullopt;
  }
  const QDateTime now = ctx.now();
  if (!state.cycle.alignedDue().isValid() || state.cycle.alignedInterval() != interval) {
    state.cycle.alignTo(interval, NextAlignedMoment(now, interval));
  }
  const qint64 msecondsLeft = now.msecsTo(state.cycle.alignedDue());
  const int tickMs = CycleTickMs(state);
  if (msecondsLeft > 0) {
    // The tick runs at whatever phase the timer was started in: the last one before the mark
    // is shortened to fall on it, and the ticks after the capture keep the mark's phase.
    if (msecondsLeft < tickMs) {
      ctx.runtime.setTimerInterval(static_cast<int>(msecondsLeft));
    }
    return static_cast<int32_t>((msecondsLeft + 999) / 1000);
  }
  ctx.runtime.setTimerInterval(tickMs);
  state.cycle.setAlignedDue(NextAlignedMoment(now, interval));
  return 0;
}

} // namespace

int16_t CaptureTicks(int16_t captureRate, int16_t scale) {
  const int32_t product = int32_t{captureRate} * int32_t{scale};
  return static_cast<int16_t>(std::clamp<int32_t>(product, INT16_MIN, INT16_MAX));
}

QString ShutterSoundPath(const StationContext& ctx) {
  return DataFilePath(ctx.programDirectory, QStringLiteral("camera.wav"));
}

void ToggleCapture(StationContext& ctx) {
  if (!ctx.state.VideoReady) {
    return;
  }
  if (ctx.state.cycle.paused()) {
    TurnOn(ctx);
  } else {
    TurnOff(ctx);
  }
}

void SnapshotClick(StationContext& ctx) {
  if (ctx.state.cycle.paused()) {
    // No tick will come to take it: the picture is taken now, or not at all without a device.
    if (ctx.state.VideoReady) {
      Capture(ctx);
    }
    return;
  }
  ctx.view.setSnapshotButtonFace(SnapshotFace::SnapshotDn);
  ctx.state.cycle.setCountdown(0);
  // On the clock, the capture is due now; the one after it keeps to the clock.
  ctx.state.cycle.setAlignedDue(ctx.now());
}

void TmrMainTick(StationContext& ctx, const TransportSteps& steps) {
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  if (state.cycle.takeHeldTick()) {
    return;
  }
  ctx.runtime.processEvents();
  if (state.shown.debugMode && ctx.view.debugLineCount() > kDebugListLimit) {
    ctx.view.clearDebugList();
  }
  steps.LinkCheck(ctx);
  // Publishing only motion, the link is brought up for a picture to upload and for nothing else.
  const bool linkWanted = state.ftpUpload.imagePending() ||
                          !ReadMotionRules(settings).publishOnlyMotion || !settings.MotionEnabled;
  if (settings.RASStatus && !state.dialUpLink.linkUp() && linkWanted) {
    steps.DialUpStep(ctx);
    return;
  }
  if (state.dialUpLink.linkUp() && settings.FTPStatus &&
      state.ftpUpload.link() != FtpLink::Connected) {
    steps.FtpLogonStep(ctx);
  }
  if (settings.ImageFilePath.trimmed().isEmpty()) {
    state.cycle.setCountdown(0);
    ToggleCapture(ctx);
    SetStatus(ctx, ShownText::of(" No capture file configured!"));
    return;
  }
  if (state.ftpUpload.imagePending()) {
    steps.FtpTransferStep(ctx);
  }
  const std::optional<int32_t> onTheClock = SecondsToCaptureOnTheClock(ctx);
  if (onTheClock) {
    state.cycle.setCountdown(static_cast<int16_t>(std::min<int32_t>(*onTheClock, INT16_MAX)));
  }
  const int32_t secondsLeft = onTheClock.value_or(state.cycle.countdown());
  if (secondsLeft != 0) {
    if (!state.ftpUpload.imagePending() && state.ftpUpload.link() == FtpLink::Connected) {
      SetStatus(ctx, ShownText::of(" Image transfer in progress..."));
    }
    SetStatus(ctx, ShownText::of(" Next capture in %1 seconds").arg(secondsLeft));
    GrabAndSave(ctx, false);
  } else {
    SetStatus(ctx, ShownText::of(" Writing captured image to disk..."));
  }
  if (onTheClock) {
    if (*onTheClock == 0) {
      Capture(ctx);
    }
    return;
  }
  if (state.cycle.countOneTick()) {
    return;
  }
  Capture(ctx);
}

} // namespace vantelo
