#pragma once

#include <QCoreApplication>

namespace vantelo {

/// The station's message boxes in the user's language: StationMessages::tr looks their texts up
/// in the program's catalogue, which only a station with windows installs. The station's own
/// lines (the status line, the lasting problems, the journal) keep the English source texts.
class StationMessages {
  Q_DECLARE_TR_FUNCTIONS(vantelo::StationMessages)
};

} // namespace vantelo
