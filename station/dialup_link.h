#pragma once

#include <cstdint>

namespace vantelo {

/// Whether the platform whose packed version `MIPTGetVersion` gives can dial. Every release of
/// this platform can (NetworkManager dials on any kernel, and a release that gives no numbers is
/// still this platform); only a packed version of another platform family (top bit clear) cannot.
[[nodiscard]] bool DialUpSupportedOn(int32_t packedVersion);

struct StationContext;

/// The link check at the start of every tick: a dial that the control no longer reports as a
/// connection is dead; the link goes down and the next 10 ticks are skipped.
void LinkCheck(StationContext& ctx);

/// The dial-up step, on every tick while dial-up mode is on and the link is down: dials the
/// selected entry, shows the progress in the status line and marks the link up once connected.
void DialUpStep(StationContext& ctx);

/// The dial-up control's state-change event: the status line shows the control's state text.
void RasStateChanged(StationContext& ctx);

/// Routes the dial-up control's state-change event to RasStateChanged for as long as `ctx`
/// lives.
void ConnectRasEvents(StationContext& ctx);

/// Hangs the dial-up connection up, as the options dialog does when the network mode changes
/// (shutdown does the same for a live connection): any error is ignored, the dial is forgotten,
/// the link goes down and the cycle holds for 10 ticks.
void HangUpDialUp(StationContext& ctx);

} // namespace vantelo
