/*
 * Drives the dial-up control one step per tick, with the link state carrying the outcome from tick
 * to tick. LinkCheck clears a dead dial, then DialUpStep dials or reads the control's state and
 * marks the link. A state-change event touches the caption alone.
 */
#include "station/dialup_link.h"

#include "interfaces/dialup_control.h"
#include "settings/settings.h"
#include "station/station_context.h"
#include "station/station_runtime.h"
#include "station/station_view.h"

namespace vantelo {

namespace {

constexpr int16_t kHoldAfterDrop = 10;
/// State texts this short say nothing; the caption shows the bare code instead.
constexpr qsizetype kShortStateText = 5;

} // namespace

bool DialUpSupportedOn(int32_t packedVersion) {
  // The top bit is the sign of an int32_t, so -1 can dial and 0 cannot.
  return packedVersion < 0;
}

void LinkCheck(StationContext& ctx) {
  StationState& state = ctx.state;
  if (state.dialUpLink.dialRequested() && !ctx.dialUp.connected()) {
    state.dialUpLink.lineDropped();
    state.cycle.holdFor(kHoldAfterDrop);
  }
}

void DialUpStep(StationContext& ctx) {
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  DialUpControl& ras = ctx.dialUp;
  if (!ras.connected()) {
    ras.setEntryToDial(state.dialUpLink.entryName());
    ras.setUserName(settings.RASUserID);
    ras.setDomain(settings.RASDomainName);
    ras.refreshParameters();
    ras.setPassword(settings.RASPassword);
  }
  if (!state.dialUpLink.supported()) {
    return;
  }
  if (!ras.connected()) {
    state.dialUpLink.setLinkUp(false);
    SetStatus(ctx, ShownText::of(" Dial-Up Status: %1").arg(ras.state()));
    if (!state.dialUpLink.dialRequested()) {
      ctx.runtime.processEvents();
      ras.dial();
    }
    // Remembered across ticks: without it LinkCheck could not tell a dead dial from none.
    state.dialUpLink.dialIssued();
  }
  const int32_t s = ras.state();
  if (s <= kDialUpStateNone) {
    state.dialUpLink.setLinkUp(false);
    SetStatus(ctx, ShownText::of(" Dial-Up Status: %1").arg(s));
    ras.dial();
  } else if (s <= kDialUpStateLastProgress) {
    const QString text = ras.stateText();
    // Five characters still give the bare code; six or more give the text and code, as in "Dialing
    // :3".
    ctx.view.setStatusCaption(text.size() > kShortStateText
                                  ? ShownText::verbatim(QStringLiteral("%1 :%2").arg(text).arg(s))
                                  : ShownText::of("Dial-Up State: %1").arg(s));
  } else if (s == kDialUpStateConnected) {
    state.dialUpLink.setLinkUp(true);
  } else {
    ras.hangUp();
    // With the request cleared, LinkCheck does not hold the cycle, so a later step can dial
    // afresh.
    state.dialUpLink.dialAbandoned();
  }
}

void RasStateChanged(StationContext& ctx) {
  if (ctx.state.dialUpLink.supported()) {
    ctx.view.setStatusCaption(ShownText::verbatim(ctx.dialUp.stateText()));
  }
}

void ConnectRasEvents(StationContext& ctx) {
  // The handler keeps a reference, so ctx must outlive it.
  ctx.dialUp.setStateChangedHandler([&ctx](int32_t) { RasStateChanged(ctx); });
}

void HangUpDialUp(StationContext& ctx) {
  StationState& state = ctx.state;
  if (state.dialUpLink.supported()) {
    ctx.dialUp.hangUp();
    state.dialUpLink.lineDropped();
    state.cycle.holdFor(kHoldAfterDrop);
  }
}

} // namespace vantelo
