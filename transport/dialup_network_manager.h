#pragma once

#include "interfaces/dialup_control.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <vector>

class QDBusPendingCallWatcher;
class QDBusMessage;

namespace vantelo {

/// The dial-up control over NetworkManager's D-Bus API on the system bus.
///
/// Phonebook entries are the connection profiles that bring a link up on demand: mobile
/// broadband (gsm, cdma), PPPoE, VPN and Bluetooth dial-up networking (bluetooth of type "dun"),
/// ordered by their id, which is the entry name. Dial activates the profile named as the entry to
/// dial; the state code follows the active connection that activation returned, and hang up
/// deactivates exactly that one. Connections that the user or another program activated are never
/// reported or touched.
///
/// User name, password and domain, when not empty, go into the profile's in-memory settings just
/// before the activation (Settings.Connection.UpdateUnsaved, so the stored profile is not
/// rewritten): the user name and password of the kind's own setting group, the domain as a
/// "DOMAIN\user" prefix of the user name, which is how PPP's MS-CHAP carries a domain.
///
/// Without NetworkManager on the bus there are no entries and nothing ever connects.
class NetworkManagerDialUpControl final : public QObject, public DialUpControl {
  Q_OBJECT

public:
  /// The state codes and their texts: one per stage NetworkManager reports.
  static constexpr int32_t kStateRequested = 1;  ///< activation requested, no answer yet
  static constexpr int32_t kStateActivating = 2; ///< NetworkManager is bringing the link up
  static constexpr int32_t kStateDeactivating = 8193;
  static constexpr int32_t kStateDisconnected = 8194;
  static constexpr int32_t kStateFailed = 8195; ///< the activation was refused

  explicit NetworkManagerDialUpControl(QDBusConnection bus = QDBusConnection::systemBus(),
                                       QObject* parent = nullptr);

  int32_t entryCount() const override;
  QString entryName(int32_t index) const override;
  void setEntryToDial(const QString& name) override { EntryToDial = name; }
  void setUserName(const QString& user) override { UserName = user; }
  void setPassword(const QString& password) override { Password = password; }
  void setDomain(const QString& domain) override { Domain = domain; }
  void refreshParameters() override;
  bool connected() const override;
  int32_t state() const override { return State; }
  QString stateText() const override;
  bool dial() override;
  bool hangUp() override;

private slots:
  void onActivationFinished(QDBusPendingCallWatcher* call);
  void onActiveStateChanged(uint state, uint reason);
  void onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                           const QStringList& invalidated);
  void onManagerPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                  const QStringList& invalidated);
  void onProfilesChanged(const QDBusObjectPath& path);

private:
  struct Entry {
    QString Id;
    QString Type;
    QDBusObjectPath Path;
  };

  bool managerPresent() const;
  void readEntries();
  const Entry* findEntry(const QString& name) const;
  /// Writes the credentials into the profile's in-memory settings; false when that was refused.
  bool applyCredentials(const Entry& entry);
  void watchActiveConnection(const QDBusObjectPath& path);
  void forgetActiveConnection();
  void setActiveState(uint networkManagerState);
  void setState(int32_t code, const QString& detail = QString());

  QDBusConnection Bus;
  std::vector<Entry> Entries;
  QString EntryToDial;
  QString UserName;
  QString Password;
  QString Domain;
  QDBusObjectPath ActivePath; ///< the active connection this control brought up, if any
  bool ActivationPending = false;
  bool HangUpRequested = false; ///< hang up arrived before the activation answered
  int32_t State = kDialUpStateNone;
  QString StateDetail;
};

} // namespace vantelo
