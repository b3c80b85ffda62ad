/*
 * Dials and ends connections by steering NetworkManager over D-Bus, with its profiles serving as
 * phonebook entries. dial() writes the logon details into the profile and sends an asynchronous
 * activation request; onActivationFinished takes the connection's path from the answer and
 * subscribes to its signals. Those signals run through setActiveState, which translates the state,
 * to setState, which stores it and notifies. A non-empty ActivePath means a connection is being
 * followed, and state reports are ignored without one. ActivationPending and HangUpRequested carry
 * a hang-up across the time in which the path is not yet known.
 */
#include "transport/dialup_network_manager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>

#include <algorithm>
#include <array>
#include <cstring>

using NetworkManagerSettings = QMap<QString, QVariantMap>;
using NetworkManagerSecrets = QMap<QString, QString>;
// The macro needs the alias: a map type written out here would be split at its comma into two
// arguments. The declaration also has to stand outside the namespace.
Q_DECLARE_METATYPE(NetworkManagerSettings)
Q_DECLARE_METATYPE(NetworkManagerSecrets)

namespace vantelo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
/// A slow or hung NetworkManager must not freeze the station for long.
constexpr int kCallTimeoutMs = 5000;

/// The profile kinds that count as phonebook entries, and where each keeps its credentials.
/// A Bluetooth profile is an entry only for dial-up networking and keeps its credentials in the
/// mobile broadband group it carries.
struct EntryKind {
  const char* Type;
  const char* CredentialsGroup;
  const char* UserKey;
  bool PasswordInSecrets; ///< VPN plugins take the password from the "secrets" map
};
constexpr std::array<EntryKind, 5> kEntryKinds{{
    {"gsm", "gsm", "username", false},
    {"cdma", "cdma", "username", false},
    {"pppoe", "pppoe", "username", false},
    {"vpn", "vpn", "user-name", true},
    {"bluetooth", "gsm", "username", false},
}};

// Null means that the profile type is no phonebook entry. A result points into the constant table
// and stays valid.
const EntryKind* findKind(const QString& type) {
  const auto kind =
      std::find_if(kEntryKinds.begin(), kEntryKinds.end(),
                   [&type](const EntryKind& k) { return type == QLatin1String(k.Type); });
  return kind == kEntryKinds.end() ? nullptr : &*kind;
}

/// NetworkManager's active connection states (0 unknown .. 4 deactivated) as our state codes.
constexpr std::array<int32_t, 5> kActiveStateCodes{
    NetworkManagerDialUpControl::kStateActivating, NetworkManagerDialUpControl::kStateActivating,
    kDialUpStateConnected, NetworkManagerDialUpControl::kStateDeactivating,
    NetworkManagerDialUpControl::kStateDisconnected};

struct StateText {
  int32_t Code;
  const char* Text;
};
constexpr std::array<StateText, 7> kStateTexts{{
    {kDialUpStateNone, "Not connected"},
    {NetworkManagerDialUpControl::kStateRequested, "Asking NetworkManager to connect"},
    {NetworkManagerDialUpControl::kStateActivating, "Bringing the connection up"},
    {kDialUpStateConnected, "Connected"},
    {NetworkManagerDialUpControl::kStateDeactivating, "Disconnecting"},
    {NetworkManagerDialUpControl::kStateDisconnected, "Disconnected"},
    {NetworkManagerDialUpControl::kStateFailed, "The connection could not be started"},
}};

QDBusMessage profileCall(const QDBusObjectPath& profile, const QString& method) {
  return QDBusMessage::createMethodCall(kService, profile.path(), kProfileInterface, method);
}

} // namespace

// The two map types must be registered before the first call that carries them. The signals are
// connected before the entries are read, so a profile added in between is not missed, and they are
// connected even when NetworkManager is not running yet. Without a bus the list simply stays
// empty.
NetworkManagerDialUpControl::NetworkManagerDialUpControl(QDBusConnection bus, QObject* parent)
    : QObject(parent), Bus(std::move(bus)) {
  qDBusRegisterMetaType<NetworkManagerSettings>();
  qDBusRegisterMetaType<NetworkManagerSecrets>();
  if (!Bus.isConnected()) {
    return;
  }
  Bus.connect(kService, kSettingsPath, kSettingsInterface, QStringLiteral("NewConnection"), this,
              SLOT(onProfilesChanged(QDBusObjectPath)));
  Bus.connect(kService, kSettingsPath, kSettingsInterface, QStringLiteral("ConnectionRemoved"),
              this, SLOT(onProfilesChanged(QDBusObjectPath)));
  Bus.connect(kService, kManagerPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"),
              this, SLOT(onManagerPropertiesChanged(QString, QVariantMap, QStringList)));
  readEntries();
}

int32_t NetworkManagerDialUpControl::entryCount() const {
  return static_cast<int32_t>(Entries.size());
}

QString NetworkManagerDialUpControl::entryName(int32_t index) const {
  if (index < 0 || index >= entryCount()) {
    return {};
  }
  return Entries[static_cast<size_t>(index)].Id;
}

void NetworkManagerDialUpControl::refreshParameters() {
  readEntries();
}

// Already true from the request on, not only once the connection is up, so a second dial() during
// an attempt returns true without sending another request. The test relies on the numeric order of
// the state codes.
bool NetworkManagerDialUpControl::connected() const {
  return State >= kStateRequested && State <= kDialUpStateConnected;
}

// A detail follows the table's text, as in "The connection could not be started: NetworkManager is
// not running". A code outside the table reads "Unknown state".
QString NetworkManagerDialUpControl::stateText() const {
  const auto text = std::find_if(kStateTexts.begin(), kStateTexts.end(),
                                 [this](const StateText& t) { return t.Code == State; });
  const QString base =
      text == kStateTexts.end() ? QStringLiteral("Unknown state") : QString::fromLatin1(text->Text);
  return StateDetail.isEmpty() ? base : base + QStringLiteral(": ") + StateDetail;
}

// True means that the request is on its way or a connection already exists, not that the
// connection came up; that shows later through the state. Each false leaves kStateFailed with a
// detail that says why.
bool NetworkManagerDialUpControl::dial() {
  if (connected()) {
    return true;
  }
  if (!managerPresent()) {
    setState(kStateFailed, QStringLiteral("NetworkManager is not running"));
    return false;
  }
  // Points into Entries, so it has to be looked up again after readEntries refills the list. It
  // stays valid through applyCredentials, because calls with QDBus::Block run no event loop in
  // which onProfilesChanged could clear the list.
  const Entry* entry = findEntry(EntryToDial);
  if (entry == nullptr) {
    readEntries();
    entry = findEntry(EntryToDial);
  }
  if (entry == nullptr) {
    setState(kStateFailed, QStringLiteral("there is no dial-up entry \"%1\"").arg(EntryToDial));
    return false;
  }
  if (!applyCredentials(*entry)) {
    setState(kStateFailed, QStringLiteral("NetworkManager refused the logon details"));
    return false;
  }
  QDBusMessage activate = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                         QStringLiteral("ActivateConnection"));
  // The two "/" paths stand for the device and the specific object, and leave the choice of both
  // to NetworkManager.
  activate << QVariant::fromValue(entry->Path) << QVariant::fromValue(QDBusObjectPath("/"))
           << QVariant::fromValue(QDBusObjectPath("/"));
  auto* watcher = new QDBusPendingCallWatcher(Bus.asyncCall(activate, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          &NetworkManagerDialUpControl::onActivationFinished);
  // Both flags are set before setState, since a listener told of the new state may call hangUp()
  // at once, and that must find the activation pending. Clearing HangUpRequested drops a request
  // left over from an attempt that ended in an error.
  ActivationPending = true;
  HangUpRequested = false;
  setState(kStateRequested);
  return true;
}

// While the activation is pending, the state becomes disconnected and true is returned at once;
// the connection itself is ended later by onActivationFinished. With nothing to end, the result is
// true as well.
bool NetworkManagerDialUpControl::hangUp() {
  if (ActivationPending) {
    // The answer will name the connection; it is ended as soon as it arrives.
    HangUpRequested = true;
  }
  bool ended = true;
  if (!ActivePath.path().isEmpty()) {
    QDBusMessage deactivate = QDBusMessage::createMethodCall(
        kService, kManagerPath, kManagerInterface, QStringLiteral("DeactivateConnection"));
    deactivate << QVariant::fromValue(ActivePath);
    // A timeout also arrives as an error message. The connection is forgotten either way, so only
    // the return value tells of a refused deactivation.
    ended = Bus.call(deactivate, QDBus::Block, kCallTimeoutMs).type() != QDBusMessage::ErrorMessage;
    forgetActiveConnection();
  }
  // Without any attempt so far the state stays at none; a failed one turns into disconnected.
  if (State != kDialUpStateNone) {
    setState(kStateDisconnected);
  }
  return ended;
}

void NetworkManagerDialUpControl::onActivationFinished(QDBusPendingCallWatcher* call) {
  call->deleteLater();
  ActivationPending = false;
  const QDBusPendingReply<QDBusObjectPath> reply = *call;
  if (reply.isError()) {
    // After a hang-up the state is already disconnected, and a late error must not turn it into a
    // failure.
    if (!HangUpRequested) {
      setState(kStateFailed, reply.error().message());
    }
    return;
  }
  ActivePath = reply.value();
  if (HangUpRequested) {
    // ActivePath is set and ActivationPending is off by now, so this second hangUp() really
    // deactivates the connection and does not postpone itself again. The state was set to
    // disconnected by the first one, so listeners are not told twice.
    HangUpRequested = false;
    hangUp();
    return;
  }
  // Subscribing comes before asking for the current state: a change that fell between the two the
  // other way round would be lost.
  watchActiveConnection(ActivePath);
  QDBusMessage get = QDBusMessage::createMethodCall(kService, ActivePath.path(),
                                                    kPropertiesInterface, QStringLiteral("Get"));
  get << kActiveInterface << QStringLiteral("State");
  const QDBusReply<QDBusVariant> current = Bus.call(get, QDBus::Block, kCallTimeoutMs);
  // A connection that is already gone again reads as ended.
  setActiveState(current.isValid() ? current.value().variant().toUInt() : 4U);
}

void NetworkManagerDialUpControl::onActiveStateChanged(uint state, uint) {
  setActiveState(state);
}

void NetworkManagerDialUpControl::onPropertiesChanged(const QString& interfaceName,
                                                      const QVariantMap& changed,
                                                      const QStringList&) {
  const auto state = changed.find(QStringLiteral("State"));
  // PropertiesChanged is sent for any interface of the object, so the name has to be checked
  // before "State" is taken as the active connection's.
  if (interfaceName == kActiveInterface && state != changed.end()) {
    setActiveState(state->toUInt());
  }
}

// A further way to notice the end: once the manager's list of active connections lacks our path,
// the connection counts as deactivated, even if its own last signal never arrived.
void NetworkManagerDialUpControl::onManagerPropertiesChanged(const QString& interfaceName,
                                                             const QVariantMap& changed,
                                                             const QStringList&) {
  const auto active = changed.find(QStringLiteral("ActiveConnections"));
  if (interfaceName != kManagerInterface || active == changed.end() ||
      ActivePath.path().isEmpty()) {
    return;
  }
  // Inside the variant the list is still packed as a QDBusArgument, which qdbus_cast unpacks.
  const auto paths = qdbus_cast<QList<QDBusObjectPath>>(*active);
  if (!paths.contains(ActivePath)) {
    setActiveState(4U);
  }
}

void NetworkManagerDialUpControl::onProfilesChanged(const QDBusObjectPath&) {
  readEntries();
}

// Asks the bus daemon who is registered, not NetworkManager itself, so one that hangs still counts
// as present and is caught by the call timeout.
bool NetworkManagerDialUpControl::managerPresent() const {
  const QDBusConnectionInterface* daemon = Bus.isConnected() ? Bus.interface() : nullptr;
  return daemon != nullptr && daemon->isServiceRegistered(kService).value();
}

// Rebuilds the list from nothing, which makes pointers from findEntry invalid. If NetworkManager
// is absent or does not list its profiles, the list stays empty; a single profile that cannot be
// read is left out. The calls block one after another, one for the list and one for each profile:
// ten profiles take eleven calls, each with its own timeout.
void NetworkManagerDialUpControl::readEntries() {
  Entries.clear();
  if (!managerPresent()) {
    return;
  }
  const QDBusMessage list = QDBusMessage::createMethodCall(
      kService, kSettingsPath, kSettingsInterface, QStringLiteral("ListConnections"));
  const QDBusReply<QList<QDBusObjectPath>> profiles = Bus.call(list, QDBus::Block, kCallTimeoutMs);
  if (!profiles.isValid()) {
    return;
  }
  for (const QDBusObjectPath& path : profiles.value()) {
    const QDBusReply<NetworkManagerSettings> settings =
        Bus.call(profileCall(path, QStringLiteral("GetSettings")), QDBus::Block, kCallTimeoutMs);
    if (!settings.isValid()) {
      continue;
    }
    const QVariantMap connection = settings.value().value(QStringLiteral("connection"));
    const QString type = connection.value(QStringLiteral("type")).toString();
    // Missing groups and keys read as empty values, so this is simply false for profiles without a
    // Bluetooth group.
    const bool dialUpNetworking =
        settings.value().value(QStringLiteral("bluetooth")).value(QStringLiteral("type")) ==
        QStringLiteral("dun");
    if (findKind(type) == nullptr || (type == QStringLiteral("bluetooth") && !dialUpNetworking)) {
      continue;
    }
    Entries.push_back({connection.value(QStringLiteral("id")).toString(), type, path});
  }
  // Names that differ only in case compare as 0 when folded, and the exact comparison then
  // decides: "Office" comes before "office". Without it their order, and with it the index
  // entryName takes, could change from one reading to the next.
  std::sort(Entries.begin(), Entries.end(), [](const Entry& a, const Entry& b) {
    const int folded = a.Id.compare(b.Id, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a.Id < b.Id;
  });
}

// The match is exact, including case. Among profiles of the same name the first in the list wins.
// The pointer holds until the next readEntries.
const NetworkManagerDialUpControl::Entry*
NetworkManagerDialUpControl::findEntry(const QString& name) const {
  const auto entry = std::find_if(Entries.begin(), Entries.end(),
                                  [&name](const Entry& e) { return e.Id == name; });
  return entry == Entries.end() ? nullptr : &*entry;
}

// With no logon details given, the profile is left untouched and dials with its own. Otherwise the
// complete settings are fetched, changed in one group and sent back whole, because an update
// replaces the profile instead of merging into it.
bool NetworkManagerDialUpControl::applyCredentials(const Entry& entry) {
  if (UserName.isEmpty() && Password.isEmpty() && Domain.isEmpty()) {
    return true;
  }
  const EntryKind* kind = findKind(entry.Type);
  const QDBusReply<NetworkManagerSettings> current = Bus.call(
      profileCall(entry.Path, QStringLiteral("GetSettings")), QDBus::Block, kCallTimeoutMs);
  if (kind == nullptr || !current.isValid()) {
    return false;
  }
  NetworkManagerSettings settings = current.value();
  QString group = QString::fromLatin1(kind->CredentialsGroup);
  // A Bluetooth profile carries either a gsm or a cdma group. Without this switch, the [] below
  // would add an empty gsm group to a cdma profile.
  if (entry.Type == QStringLiteral("bluetooth") && !settings.contains(group)) {
    group = QStringLiteral("cdma");
  }
  QVariantMap& credentials = settings[group];
  const QString userKey = QString::fromLatin1(kind->UserKey);
  const QString user = UserName.isEmpty() ? credentials.value(userKey).toString() : UserName;
  if (!user.isEmpty() || !Domain.isEmpty()) {
    credentials[userKey] = Domain.isEmpty() ? user : Domain + QLatin1Char('\\') + user;
  }
  if (!Password.isEmpty() && kind->PasswordInSecrets) {
    // The nested map replaces the profile's whole "secrets" value, and can travel in a variant
    // because the constructor registered its type.
    NetworkManagerSecrets secrets;
    secrets.insert(QStringLiteral("password"), Password);
    credentials[QStringLiteral("secrets")] = QVariant::fromValue(secrets);
  } else if (!Password.isEmpty()) {
    credentials[QStringLiteral("password")] = Password;
    // 0: the password given here is used, instead of asking a secret agent for one.
    credentials[QStringLiteral("password-flags")] = 0U;
  }
  // UpdateUnsaved changes the profile only in NetworkManager's memory, so the logon details are
  // not written to disk by this call.
  QDBusMessage update = profileCall(entry.Path, QStringLiteral("UpdateUnsaved"));
  update << QVariant::fromValue(settings);
  return Bus.call(update, QDBus::Block, kCallTimeoutMs).type() != QDBusMessage::ErrorMessage;
}

// Both signals can report the same change; whichever comes second has no effect, since setState
// drops repeats.
void NetworkManagerDialUpControl::watchActiveConnection(const QDBusObjectPath& path) {
  Bus.connect(kService, path.path(), kPropertiesInterface, QStringLiteral("PropertiesChanged"),
              this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
  Bus.connect(kService, path.path(), kActiveInterface, QStringLiteral("StateChanged"), this,
              SLOT(onActiveStateChanged(uint, uint)));
}

// The path names the subscriptions to remove, so it is cleared last. The arguments must match
// those in watchActiveConnection, or the old connection's signals stay connected.
void NetworkManagerDialUpControl::forgetActiveConnection() {
  if (ActivePath.path().isEmpty()) {
    return;
  }
  Bus.disconnect(kService, ActivePath.path(), kPropertiesInterface,
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
  Bus.disconnect(kService, ActivePath.path(), kActiveInterface, QStringLiteral("StateChanged"),
                 this, SLOT(onActiveStateChanged(uint, uint)));
  ActivePath = QDBusObjectPath();
}

// State 2 becomes connected; 4 becomes disconnected and ends the following; a number beyond the
// table, such as 7, counts as activating. Reports that arrive after the connection was forgotten
// are dropped here.
void NetworkManagerDialUpControl::setActiveState(uint networkManagerState) {
  if (ActivePath.path().isEmpty()) {
    return;
  }
  const int32_t code = networkManagerState < kActiveStateCodes.size()
                           ? kActiveStateCodes[networkManagerState]
                           : kStateActivating;
  if (code >= kStateDisconnected) {
    // Forgotten before listeners are told, so one that dials again from the notification does not
    // meet the old path.
    forgetActiveConnection();
  }
  setState(code);
}

// Only a real change of code or detail is announced, and both are stored first, so a listener that
// calls stateText() or connected() already gets the new state.
void NetworkManagerDialUpControl::setState(int32_t code, const QString& detail) {
  if (code == State && detail == StateDetail) {
    return;
  }
  State = code;
  StateDetail = detail;
  notifyStateChanged(State);
}

} // namespace vantelo
