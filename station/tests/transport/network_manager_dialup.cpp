/*
 * Starts the mock first and then adds to it what the setup asks for, so that the dialler, built
 * only on the first call of ras(), finds everything in place.
 */
#include "network_manager_dialup.h"

namespace vantelo::test {

bool NetworkManagerDialUp::start(const NetworkManagerSetup& setup) {
  if (!mock.start(setup.networkManager)) {
    return false;
  }
  if (setup.modem) {
    mock.addDevice(QStringLiteral("ppp0"));
  }
  for (const QString& id : setup.gsmProfiles) {
    mock.addProfile(id, QStringLiteral("gsm"));
  }
  if (setup.failActivations) {
    mock.failActivations();
  }
  return true;
}

NetworkManagerDialUpControl& NetworkManagerDialUp::ras() {
  if (!ras_) {
    ras_.emplace(mock.bus());
  }
  return *ras_;
}

} // namespace vantelo::test
