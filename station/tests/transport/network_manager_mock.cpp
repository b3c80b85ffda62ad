/*
 * Runs a dbus-daemon on a socket in a temporary directory and a python-dbusmock process on that
 * bus, then steers the mock over the same bus. start() has to succeed before the other calls,
 * since it sets the connection name that bus() looks up and call() sends through. The helpers that
 * add, read or change something build one or more messages for call(), which blocks until the
 * reply. An error reply is not reported: it comes out as an empty path, map or list.
 */
#include "network_manager_mock.h"

#include "stop_process.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>

#include <sys/prctl.h>

#include <csignal>

using ProfileSettings = QMap<QString, QVariantMap>;
Q_DECLARE_METATYPE(ProfileSettings)

namespace vantelo::test {

namespace {
constexpr const char* kPython = "/usr/bin/python3";
constexpr int kStartTimeoutMs = 15000;
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
} // namespace

NetworkManagerMock::NetworkManagerMock() {
  // The declaration above only lets the type travel in a QVariant. QtDBus also needs this
  // registration to marshal it as a{sa{sv}}, the signature AddConnection takes.
  qDBusRegisterMetaType<ProfileSettings>();
  // Keeps the daemon's errors out of standard output, where start() waits for the address line.
  Daemon.setProcessChannelMode(QProcess::SeparateChannels);
  Mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A test that dies must not leave its bus or its NetworkManager behind.
  const auto endWithTheTest = [] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); };
  // The modifier runs in the child between fork and exec, and the death signal outlives the exec,
  // so it holds for dbus-daemon and python3 themselves.
  Daemon.setChildProcessModifier(endWithTheTest);
  Mock.setChildProcessModifier(endWithTheTest);
}

NetworkManagerMock::~NetworkManagerMock() {
  // BusName is empty when start() was never called or the daemon never printed its address; then
  // there is no connection to drop.
  if (!BusName.isEmpty()) {
    QDBusConnection::disconnectFromBus(BusName);
  }
  // The mock is a client of the daemon, so it ends first, while its bus still exists.
  StopProcess(Mock);
  StopProcess(Daemon);
}

bool NetworkManagerMock::start(bool withNetworkManager) {
  const QString address = QStringLiteral("unix:path=") + Scratch.filePath(QStringLiteral("bus"));
  Daemon.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--address=") + address, QStringLiteral("--print-address")});
  // The daemon prints its address once it listens, so a complete line means that clients can
  // connect. The timeout starts anew with each piece of output, and the wait also ends when the
  // daemon exits.
  while (!Daemon.canReadLine()) {
    if (!Daemon.waitForReadyRead(kStartTimeoutMs)) {
      return false;
    }
  }
  // Qt keeps connections by name for the whole process. The PID keeps mocks that live at the same
  // time apart: PID 4711 gives "nm-mock-4711".
  BusName = QStringLiteral("nm-mock-%1").arg(Daemon.processId());
  if (!QDBusConnection::connectToBus(address, BusName).isConnected()) {
    return false;
  }
  if (!withNetworkManager) {
    return true;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // --system below would mean the machine's own bus; this variable points it at the private one,
  // for the child process alone.
  environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
  Mock.setProcessEnvironment(environment);
  Mock.start(QString::fromLatin1(kPython),
             {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
              QStringLiteral("--template"), QStringLiteral("networkmanager")});
  const QDeadlineTimer deadline(kStartTimeoutMs);
  // A started process is not yet a usable service, so the name is polled every 20 ms until it has
  // an owner.
  while (!bus().interface()->isServiceRegistered(kService).value()) {
    if (deadline.hasExpired() || Mock.state() == QProcess::NotRunning) {
      return false;
    }
    QThread::msleep(20);
  }
  return true;
}

QString NetworkManagerMock::addProfile(const QString& id, const QString& type,
                                       const QMap<QString, QVariantMap>& extraGroups) {
  ProfileSettings settings = extraGroups;
  // Replaces a "connection" group given in extraGroups and leaves the other groups as they are.
  // The fresh UUID keeps profiles with the same id distinct.
  settings[QStringLiteral("connection")] = {
      {QStringLiteral("id"), id},
      {QStringLiteral("type"), type},
      {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
  const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                  QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                  QStringLiteral("AddConnection"), {QVariant::fromValue(settings)});
  QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
  // Real NetworkManager updates a profile in memory only through UpdateUnsaved; the template
  // knows Update alone, which does the same to its in-memory profiles.
  call(path, kMockInterface, QStringLiteral("AddMethod"),
       {QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
        QStringLiteral("UpdateUnsaved"), QStringLiteral("a{sa{sv}}"), QString(),
        QStringLiteral("self.ConnectionUpdate(self, args[0])")});
  return path;
}

QVariantMap NetworkManagerMock::profileGroup(const QString& profilePath, const QString& group) {
  const QDBusMessage reply =
      call(profilePath, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
           QStringLiteral("GetSettings"), {});
  // GetSettings returns all groups at once; a group the profile lacks gives an empty map.
  return qdbus_cast<ProfileSettings>(reply.arguments().value(0)).value(group);
}

void NetworkManagerMock::addDevice(const QString& name) {
  call(QStringLiteral("/org/freedesktop"), kMockInterface, QStringLiteral("AddEthernetDevice"),
       {name, name, 30U});
}

void NetworkManagerMock::setActiveState(const QString& activePath, uint state) {
  call(QStringLiteral("/org/freedesktop"), kMockInterface, QStringLiteral("SetProperty"),
       {activePath, kActiveInterface, QStringLiteral("State"),
        QVariant::fromValue(QDBusVariant(QVariant::fromValue(state)))});
}

QStringList NetworkManagerMock::activeConnections() {
  const QDBusMessage reply =
      call(kManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
           {kService, QStringLiteral("ActiveConnections")});
  // Properties.Get answers with a variant, so the list lies one level down: the QDBusVariant is
  // unwrapped first, then the array inside it is cast to object paths.
  const auto paths = qdbus_cast<QList<QDBusObjectPath>>(
      reply.arguments().value(0).value<QDBusVariant>().variant());
  QStringList result;
  for (const QDBusObjectPath& path : paths) {
    result << path.path();
  }
  return result;
}

QString NetworkManagerMock::activateElsewhere(const QString& profilePath) {
  // The root path "/" leaves the choice of device and of specific object to NetworkManager. The
  // call does not pass through the dialler, so the dialler has no dial of its own to match it
  // with. After failActivations() it is refused too and the returned path is empty.
  const QDBusMessage reply =
      call(kManagerPath, kService, QStringLiteral("ActivateConnection"),
           {QVariant::fromValue(QDBusObjectPath(profilePath)),
            QVariant::fromValue(QDBusObjectPath("/")), QVariant::fromValue(QDBusObjectPath("/"))});
  return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

void NetworkManagerMock::failActivations() {
  // Puts a method whose Python body only raises in place of the template's ActivateConnection,
  // with the same signature, so callers get a D-Bus error reply. The tests look for the words "No
  // modem" from this message in the dialler's state text.
  call(kManagerPath, kMockInterface, QStringLiteral("AddMethod"),
       {kService, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"), QStringLiteral("o"),
        QStringLiteral("raise dbus.exceptions.DBusException('No modem is available', "
                       "name='org.freedesktop.NetworkManager.UnknownDevice')")});
}

QDBusMessage NetworkManagerMock::call(const QString& path, const QString& interface,
                                      const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
  message.setArguments(arguments);
  // QDBus::Block waits without running the event loop. Signals that the call sets off therefore
  // reach their handlers only when the test next runs the loop, as the QTRY macros do.
  return bus().call(message, QDBus::Block, kStartTimeoutMs);
}

} // namespace vantelo::test
