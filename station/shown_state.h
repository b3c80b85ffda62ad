#pragma once

#include "station/lasting_problems.h"
#include "station/shown_text.h"

#include <QString>

namespace vantelo {

/// What the station's views show of it: the status line, the problems that last, and whether
/// the debug window is open. Plain values: SetStatus, ReportProblem and the debug window keep
/// them.
struct ShownState {
  ShownText statusText;     ///< the text last shown in the status line by SetStatus
  LastingProblems problems; ///< what stays wrong beyond one status line
  bool debugMode = false;   ///< the debug window is open; every debug line is guarded by it
};

} // namespace vantelo
