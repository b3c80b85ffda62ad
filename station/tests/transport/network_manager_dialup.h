#pragma once

#include "network_manager_mock.h"
#include "transport/dialup_network_manager.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantelo::test {

/// What a dial-up test has on the bus before the dialler first looks at it.
struct NetworkManagerSetup {
  bool networkManager = true;   ///< false: the private bus alone, without NetworkManager
  bool modem = false;           ///< a ppp0 device, so that deactivating removes the connection
  QStringList gsmProfiles = {}; ///< mobile broadband profiles by id, the dialler's entries
  bool failActivations = false;
};

/// The dial-up tests' peer: NetworkManagerMock started as a NetworkManagerSetup says, and the
/// station's NetworkManager dialler on its bus.
class NetworkManagerDialUp {
public:
  /// False when the bus or NetworkManager did not come up.
  bool start(const NetworkManagerSetup& setup = {});

  /// The dialler, made at its first use: profiles added to `mock` before then are its entries
  /// from the start.
  NetworkManagerDialUpControl& ras();

  NetworkManagerMock mock;

private:
  std::optional<NetworkManagerDialUpControl> ras_;
};

} // namespace vantelo::test
