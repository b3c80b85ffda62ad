#pragma once

#include <QByteArray>

#include <cstdint>

namespace vantelo {

struct StationContext;

/// The three-byte command that switches the video switch box to camera 1..8: ESC, "a" and the
/// selector 0x35 - camera. Empty for a camera outside 1..8.
[[nodiscard]] QByteArray SwitchCommand(int16_t camera);

/// The camera after the current one whose Camera setting is 1, searching round from 1; 0 when no
/// camera is active. Advances the current camera by one (wrapping after 8) on the way; the caller
/// stores the result in it.
[[nodiscard]] int16_t NextActiveCamera(StationContext& ctx);

/// Switches the box to `camera` over the CommPort line, then waits the Cycle dwell interval with
/// the event loop running. A port that cannot be opened or written is said in the status line
/// (a warning in the journal) with its reason once when the sends start failing and once when
/// one works again; the dwell wait happens all the same. Nothing is sent for a camera outside
/// 1..8.
void SelectCamera(StationContext& ctx, int16_t camera);

} // namespace vantelo
