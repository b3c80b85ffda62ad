#pragma once

#include "station/video_device.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vantelo {

struct StationContext;
class SettingsStore;

/// The two library calls whose failures start-up must handle but the virtual cameras never give;
/// tests replace them to reach those paths. The program uses the library's own.
struct StartupCalls {
  int32_t (*InitImageBuf)(int32_t size);
  DriverGetNameCall DriverGetName;

  static StartupCalls library();
};

/// Fills VideoDrivers with the capture drivers 0..9 the library knows.
void EnumerateVideoDrivers(StationContext& ctx);

/// Configures the shutter sound control for camera.wav beside the program.
void InitShutterSound(StationContext& ctx);

/// The start-up sequence, run when the station starts (after the single-instance check of
/// the program entry). Returns false when the station cannot run (no image memory): the caller
/// then stops the station, which runs ShutdownStation.
[[nodiscard]] bool StartStation(StationContext& ctx, const SettingsStore& store,
                                const StartupCalls& calls = StartupCalls::library());

/// The shutdown sequence, run when the station stops: every failure is ignored but a refused
/// save of the settings, which is said and answered with false; the settings are saved even when
/// the device was never opened.
[[nodiscard]] bool ShutdownStation(StationContext& ctx, SettingsStore& store);

} // namespace vantelo
